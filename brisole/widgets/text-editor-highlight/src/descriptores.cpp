// The syntax descriptors of the table-driven tokenizer and their word lists.
#include <string_view>

#include "brisole_widget_text_editor_highlight/sintaxis.h"

namespace brisole_widget_text_editor_core::sintaxis {

namespace {

// Rust's palabras_clave list. These arrays sit in an unnamed namespace, so only this file names
// them. The exported descriptors hold std::span views of them, which stay valid because the arrays
// have static storage. clasificar compares a word only with entries of the same byte length and
// reports only whether one matched, so entry order changes no result.
constexpr std::string_view kRUST_PALABRAS[] = {
    "as",     "async", "await",  "break",  "const",  "continue",   "crate", "dyn",
    "else",   "enum",  "extern", "fn",     "for",    "if",         "impl",  "in",
    "let",    "loop",  "match",  "mod",    "move",   "mut",        "pub",   "ref",
    "return", "self",  "Self",   "static", "struct", "super",      "trait", "type",
    "unsafe", "use",   "where",  "while",  "yield",  "macro_rules"};
// Rust's tipos list, which mixes lower-case primitive names with capitalized standard library
// types such as Vec and HashMap. RUST also sets mayuscula_es_tipo, so the capitalized entries can
// meet both this list and that flag.
constexpr std::string_view kRUST_TIPOS[] = {
    "bool",   "char", "f32", "f64", "i8",      "i16",  "i32",     "i64",     "i128",    "isize",
    "str",    "u8",   "u16", "u32", "u64",     "u128", "usize",   "String",  "Vec",     "Option",
    "Result", "Box",  "Arc", "Rc",  "RefCell", "Cell", "HashMap", "HashSet", "BTreeMap"};
// Rust's constantes. Some, Ok and Err start with a capital, as do names under RUST's
// mayuscula_es_tipo flag. Which kind such a word gets rests on the order in which tokenizar
// consults its lists and flags.
constexpr std::string_view kRUST_CONSTANTES[] = {"true", "false", "None", "Some", "Ok", "Err"};
// Python's palabras_clave. True, False and None live in kPYTHON_CONSTANTES instead. PYTHON leaves
// ignora_mayusculas false, so "IF" or "true" matches nothing here.
constexpr std::string_view kPYTHON_PALABRAS[] = {
    "and",    "as",     "assert", "async",  "await",   "break",    "class", "continue", "def",
    "del",    "elif",   "else",   "except", "finally", "for",      "from",  "global",   "if",
    "import", "in",     "is",     "lambda", "match",   "nonlocal", "not",   "or",       "pass",
    "raise",  "return", "try",    "while",  "with",    "yield"};
// Python's tipos: builtin type names, all lower case. PYTHON leaves mayuscula_es_tipo false, so
// class names are not marked by their capital.
constexpr std::string_view kPYTHON_TIPOS[] = {"bool", "bytes", "dict", "float", "int",
                                              "list", "set",   "str",  "tuple", "object"};
// self and cls sit beside True, False and None, so every identifier spelled exactly so is matched
// against this list wherever it appears.
constexpr std::string_view kPYTHON_CONSTANTES[] = {"True", "False", "None", "self", "cls"};
// JS palabras_clave, which also holds words such as interface, implements, readonly and type.
// Texts read with this descriptor have them matched as well.
constexpr std::string_view kJS_PALABRAS[] = {
    "as",       "async",      "await",     "break",    "case",  "catch",  "class",      "const",
    "continue", "debugger",   "default",   "delete",   "do",    "else",   "enum",       "export",
    "extends",  "finally",    "for",       "function", "from",  "if",     "implements", "import",
    "in",       "instanceof", "interface", "let",      "new",   "of",     "private",    "protected",
    "public",   "readonly",   "return",    "static",   "super", "switch", "this",       "throw",
    "try",      "type",       "typeof",    "var",      "void",  "while",  "yield"};
// JS tipos: type names such as number and unknown, next to global objects such as Promise, JSON
// and Math.
constexpr std::string_view kJS_TIPOS[] = {
    "any",   "bigint",  "boolean", "never", "number", "object", "string", "symbol", "unknown",
    "Array", "Promise", "Map",     "Set",   "Date",   "RegExp", "JSON",   "Math"};
// JS constantes, including the global values undefined, NaN and Infinity.
constexpr std::string_view kJS_CONSTANTES[] = {"true",      "false", "null",
                                               "undefined", "NaN",   "Infinity"};
// Go's palabras_clave, which includes map and chan.
constexpr std::string_view kGO_PALABRAS[] = {
    "break",  "case",        "chan", "const",   "continue", "default", "defer",
    "else",   "fallthrough", "for",  "func",    "go",       "goto",    "if",
    "import", "interface",   "map",  "package", "range",    "return",  "select",
    "struct", "switch",      "type", "var"};
// Go's tipos. any is listed here beside the numeric types.
constexpr std::string_view kGO_TIPOS[] = {
    "bool", "byte",  "complex64", "complex128", "error",  "float32", "float64",
    "int",  "int8",  "int16",     "int32",      "int64",  "rune",    "string",
    "uint", "uint8", "uint16",    "uint32",     "uint64", "uintptr", "any"};
// Go's constantes, including iota and nil.
constexpr std::string_view kGO_CONSTANTES[] = {"true", "false", "nil", "iota"};
// C's palabras_clave, which also holds words such as class, template, namespace, virtual and
// operator. Any text tokenized with the C descriptor gets these matched.
constexpr std::string_view kC_PALABRAS[] = {
    "auto",      "break",    "case",     "catch",  "class",     "const",    "constexpr", "continue",
    "default",   "delete",   "do",       "else",   "enum",      "explicit", "extern",    "for",
    "friend",    "goto",     "if",       "inline", "namespace", "new",      "operator",  "private",
    "protected", "public",   "register", "return", "sizeof",    "static",   "struct",    "switch",
    "template",  "this",     "throw",    "try",    "typedef",   "typename", "union",     "using",
    "virtual",   "volatile", "while"};
// C's tipos: builtin types, size_t and the fixed-width integer names. Other type names are only
// matched if listed here, because C leaves mayuscula_es_tipo false.
constexpr std::string_view kC_TIPOS[] = {"bool",    "char",    "double",   "float",    "int",
                                         "long",    "short",   "signed",   "size_t",   "unsigned",
                                         "void",    "wchar_t", "int8_t",   "int16_t",  "int32_t",
                                         "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t"};
// C's constantes: true, false, NULL and nullptr.
constexpr std::string_view kC_CONSTANTES[] = {"true", "false", "NULL", "nullptr"};
// JAVA's palabras_clave, which mixes two vocabularies, for example both extends and fun, val and
// when.
constexpr std::string_view kJAVA_PALABRAS[] = {
    "abstract",  "as",           "break",      "case",      "catch",    "class",   "companion",
    "const",     "continue",     "data",       "default",   "do",       "else",    "enum",
    "extends",   "final",        "finally",    "for",       "fun",      "if",      "implements",
    "import",    "in",           "instanceof", "interface", "internal", "is",      "lateinit",
    "native",    "new",          "object",     "open",      "override", "package", "private",
    "protected", "public",       "return",     "sealed",    "static",   "super",   "suspend",
    "switch",    "synchronized", "this",       "throw",     "throws",   "try",     "val",
    "var",       "when",         "while"};
// JAVA's tipos, with lower-case primitives next to capitalized names such as Int and Unit. JAVA
// sets mayuscula_es_tipo, so the capitalized ones can meet both this list and that flag.
constexpr std::string_view kJAVA_TIPOS[] = {
    "boolean", "byte",    "char", "double", "float",  "int",   "long", "short",
    "void",    "Boolean", "Byte", "Char",   "Double", "Float", "Int",  "Long",
    "Short",   "String",  "Unit", "Any",    "List",   "Map",   "Set"};
// "this" appears here and in kJAVA_PALABRAS too. The kind it gets depends on which list tokenizar
// consults first.
constexpr std::string_view kJAVA_CONSTANTES[] = {"true", "false", "null", "this", "it"};
// Ruby's palabras_clave. "defined?" holds a '?', a character listed in RUBY's sufijos.
constexpr std::string_view kRUBY_PALABRAS[] = {"alias",
                                               "and",
                                               "begin",
                                               "break",
                                               "case",
                                               "class",
                                               "def",
                                               "defined?",
                                               "do",
                                               "else",
                                               "elsif",
                                               "end",
                                               "ensure",
                                               "for",
                                               "if",
                                               "in",
                                               "module",
                                               "next",
                                               "not",
                                               "or",
                                               "redo",
                                               "require",
                                               "require_relative",
                                               "rescue",
                                               "retry",
                                               "return",
                                               "self",
                                               "super",
                                               "then",
                                               "unless",
                                               "until",
                                               "when",
                                               "while",
                                               "yield"};
// Ruby's tipos: core class names. All start with a capital, which RUBY's mayuscula_es_tipo flag
// also covers.
constexpr std::string_view kRUBY_TIPOS[] = {"Array",   "Hash",  "String", "Symbol",
                                            "Integer", "Float", "Struct", "Range"};
// Ruby's constantes, including __FILE__.
constexpr std::string_view kRUBY_CONSTANTES[] = {"true", "false", "nil", "__FILE__"};
// PHP's palabras_clave, including language constructs such as echo, isset, unset and empty.
constexpr std::string_view kPHP_PALABRAS[] = {
    "abstract", "and",        "as",        "break",    "case",      "catch",  "class",
    "const",    "continue",   "declare",   "default",  "do",        "echo",   "else",
    "elseif",   "empty",      "endif",     "enum",     "extends",   "final",  "finally",
    "fn",       "for",        "foreach",   "function", "global",    "if",     "implements",
    "include",  "instanceof", "interface", "isset",    "list",      "match",  "namespace",
    "new",      "or",         "print",     "private",  "protected", "public", "readonly",
    "require",  "return",     "static",    "switch",   "throw",     "trait",  "try",
    "unset",    "use",        "var",       "while",    "yield"};
// PHP's tipos: scalar and pseudo-type names, all lower case.
constexpr std::string_view kPHP_TIPOS[] = {"array",    "bool",  "callable", "float",  "int",
                                           "iterable", "mixed", "object",   "string", "void"};
// PHP leaves ignora_mayusculas false, so the upper-case TRUE, FALSE and NULL are listed beside the
// lower-case forms. "$this" starts with '$', which is PHP's sigilos string.
constexpr std::string_view kPHP_CONSTANTES[] = {"true",  "false", "null", "TRUE",
                                                "FALSE", "NULL",  "$this"};
// Swift's palabras_clave, including declaration words such as protocol, extension and
// associatedtype.
constexpr std::string_view kSWIFT_PALABRAS[] = {
    "as",     "associatedtype", "break",    "case",      "catch",
    "class",  "continue",       "default",  "defer",     "deinit",
    "do",     "else",           "enum",     "extension", "fallthrough",
    "for",    "func",           "guard",    "if",        "import",
    "in",     "init",           "inout",    "internal",  "is",
    "let",    "open",           "operator", "private",   "protocol",
    "public", "repeat",         "return",   "self",      "static",
    "struct", "subscript",      "switch",   "throw",     "throws",
    "try",    "typealias",      "var",      "where",     "while"};
// Swift's tipos, all capitalized, which overlaps SWIFT's mayuscula_es_tipo.
constexpr std::string_view kSWIFT_TIPOS[] = {"Any",        "Bool", "Character", "Double",
                                             "Float",      "Int",  "String",    "Array",
                                             "Dictionary", "Set",  "Optional"};
// Swift's constantes.
constexpr std::string_view kSWIFT_CONSTANTES[] = {"true", "false", "nil"};
// Lua's palabras_clave, including function. kLUA_TIPOS holds function as well, so that word is
// found in two lists.
constexpr std::string_view kLUA_PALABRAS[] = {
    "and", "break", "do",  "else", "elseif", "end",    "for",  "function", "goto", "if",
    "in",  "local", "not", "or",   "repeat", "return", "then", "until",    "while"};
// Lua's tipos: the type names Lua's type() function returns.
constexpr std::string_view kLUA_TIPOS[] = {"string",   "table",  "number",  "boolean",
                                           "function", "thread", "userdata"};
// Lua's constantes, where self is listed beside true, false and nil.
constexpr std::string_view kLUA_CONSTANTES[] = {"true", "false", "nil", "self"};
// Zig's palabras_clave, including comptime, errdefer and orelse.
constexpr std::string_view kZIG_PALABRAS[] = {
    "align",          "and",      "asm",    "break",  "catch", "comptime",
    "const",          "continue", "defer",  "else",   "enum",  "errdefer",
    "error",          "export",   "extern", "fn",     "for",   "if",
    "inline",         "or",       "orelse", "packed", "pub",   "return",
    "struct",         "switch",   "test",   "try",    "union", "unreachable",
    "usingnamespace", "var",      "while"};
// Zig's tipos, with sized numeric names next to type and noreturn.
constexpr std::string_view kZIG_TIPOS[] = {
    "anyerror", "anytype", "bool", "c_int", "comptime_int", "f16",   "f32",
    "f64",      "i8",      "i16",  "i32",   "i64",          "isize", "type",
    "u8",       "u16",     "u32",  "u64",   "usize",        "void",  "noreturn"};
// Zig's constantes, including undefined.
constexpr std::string_view kZIG_CONSTANTES[] = {"true", "false", "null", "undefined"};
// Haskell's palabras_clave, including the fixity words infix, infixl and infixr.
constexpr std::string_view kHASKELL_PALABRAS[] = {
    "case",   "class",   "data", "default", "deriving", "do",     "else",     "foreign",
    "if",     "import",  "in",   "infix",   "infixl",   "infixr", "instance", "let",
    "module", "newtype", "of",   "then",    "type",     "where"};
// Haskell's tipos, all capitalized, which overlaps HASKELL's mayuscula_es_tipo.
constexpr std::string_view kHASKELL_TIPOS[] = {"Bool",    "Char", "Double", "Float",  "Int",
                                               "Integer", "IO",   "Maybe",  "String", "Either"};
// Haskell's constantes, where Just and Nothing sit beside True and False.
constexpr std::string_view kHASKELL_CONSTANTES[] = {"True", "False", "Nothing", "Just"};
// Shell palabras_clave, mixing control words with builtins such as export, read and trap.
constexpr std::string_view kSHELL_PALABRAS[] = {
    "case", "do",       "done",   "elif", "else",  "esac",  "exit",     "export", "fi",
    "for",  "function", "if",     "in",   "local", "read",  "readonly", "return", "select",
    "set",  "shift",    "source", "then", "trap",  "unset", "until",    "while"};
// Shell's tipos slot holds common command names such as grep and sed. These words get whatever
// tokenizar gives the tipos list.
constexpr std::string_view kSHELL_TIPOS[] = {"awk",   "cat",  "cd",     "chmod", "cp",   "curl",
                                             "cut",   "echo", "find",   "grep",  "head", "ls",
                                             "mkdir", "mv",   "printf", "rm",    "sed",  "sort",
                                             "tail",  "test", "tr",     "uniq",  "wc",   "xargs"};
// Shell constantes: only true and false.
constexpr std::string_view kSHELL_CONSTANTES[] = {"true", "false"};
// SQL's palabras_clave, all lower case. SQL sets ignora_mayusculas, and clasificar then folds
// ASCII letters, so "SELECT" and "Select" match "select".
constexpr std::string_view kSQL_PALABRAS[] = {
    "add",      "all",      "alter",  "and",        "as",     "asc",     "begin",       "between",
    "by",       "case",     "commit", "constraint", "create", "cross",   "delete",      "desc",
    "distinct", "drop",     "else",   "end",        "exists", "foreign", "from",        "full",
    "group",    "having",   "if",     "in",         "index",  "inner",   "insert",      "into",
    "is",       "join",     "key",    "left",       "like",   "limit",   "not",         "null",
    "offset",   "on",       "or",     "order",      "outer",  "primary", "references",  "returning",
    "right",    "rollback", "select", "set",        "table",  "then",    "transaction", "union",
    "unique",   "update",   "using",  "values",     "view",   "when",    "where",       "with"};
// SQL's tipos, also lower case and matched case-insensitively under SQL's descriptor.
constexpr std::string_view kSQL_TIPOS[] = {
    "bigint",   "blob", "boolean", "bytea",     "char",  "date",    "decimal", "double",
    "float",    "int",  "integer", "json",      "jsonb", "numeric", "real",    "serial",
    "smallint", "text", "time",    "timestamp", "uuid",  "varchar"};
// null appears here and in kSQL_PALABRAS, so its kind depends on which list tokenizar consults
// first.
constexpr std::string_view kSQL_CONSTANTES[] = {"true", "false", "null"};
// Rhai's palabras_clave.
constexpr std::string_view kRHAI_PALABRAS[] = {
    "break",  "const",  "continue", "do",    "else", "export", "fn",
    "for",    "if",     "import",   "in",    "let",  "loop",   "private",
    "return", "switch", "this",     "throw", "try",  "catch",  "while"};
// Rhai's tipos.
constexpr std::string_view kRHAI_TIPOS[] = {"bool",   "char",  "float", "int",
                                            "string", "array", "map",   "timestamp"};
// "()" is made only of punctuation. It matches only if tokenizar hands such text to clasificar as
// a word.
constexpr std::string_view kRHAI_CONSTANTES[] = {"true", "false", "()"};
// C#'s palabras_clave, including contextual words such as get, set, record and when. void is
// listed here, not in kCSHARP_TIPOS.
constexpr std::string_view kCSHARP_PALABRAS[] = {
    "abstract", "as",         "async",     "await",  "base",     "break",     "case",
    "catch",    "checked",    "class",     "const",  "continue", "default",   "delegate",
    "do",       "else",       "enum",      "event",  "explicit", "extern",    "finally",
    "fixed",    "for",        "foreach",   "get",    "goto",     "if",        "implicit",
    "in",       "interface",  "internal",  "is",     "lock",     "namespace", "new",
    "operator", "out",        "override",  "params", "partial",  "private",   "protected",
    "public",   "readonly",   "record",    "ref",    "return",   "sealed",    "set",
    "sizeof",   "stackalloc", "static",    "struct", "switch",   "this",      "throw",
    "try",      "typeof",     "unchecked", "unsafe", "using",    "var",       "virtual",
    "void",     "volatile",   "when",      "where",  "while",    "yield"};
// C#'s tipos: the builtin keyword types plus nint, nuint and dynamic.
constexpr std::string_view kCSHARP_TIPOS[] = {
    "bool",  "byte",  "char",   "decimal", "double", "float",  "int",  "long",  "object",
    "sbyte", "short", "string", "uint",    "ulong",  "ushort", "nint", "nuint", "dynamic"};
// C#'s constantes, where value sits beside true, false and null.
constexpr std::string_view kCSHARP_CONSTANTES[] = {"true", "false", "null", "value"};
// Scala's palabras_clave, including given, using, opaque and export.
constexpr std::string_view kSCALA_PALABRAS[] = {
    "abstract", "case",    "catch", "class",   "def",      "do",      "else",     "extends",
    "final",    "finally", "for",   "forSome", "given",    "if",      "implicit", "import",
    "lazy",     "match",   "new",   "object",  "override", "package", "private",  "protected",
    "return",   "sealed",  "super", "then",    "this",     "throw",   "trait",    "try",
    "type",     "using",   "val",   "var",     "while",    "with",    "yield",    "enum",
    "export",   "inline",  "opaque"};
// Scala's tipos, all capitalized, which overlaps SCALA's mayuscula_es_tipo.
constexpr std::string_view kSCALA_TIPOS[] = {"Boolean", "Byte",   "Char",    "Double", "Float",
                                             "Int",     "Long",   "Short",   "String", "Unit",
                                             "Any",     "AnyRef", "Nothing", "Option", "Either",
                                             "List",    "Seq",    "Map",     "Set",    "Vector"};
// Scala's constantes, including None, Some and Nil.
constexpr std::string_view kSCALA_CONSTANTES[] = {"true", "false", "null", "None", "Some", "Nil"};
// Dart's palabras_clave, including late, required and mixin.
constexpr std::string_view kDART_PALABRAS[] = {
    "abstract", "as",         "assert", "async",   "await",     "base",      "break",
    "case",     "catch",      "class",  "const",   "continue",  "covariant", "default",
    "deferred", "do",         "else",   "enum",    "export",    "extends",   "extension",
    "external", "factory",    "final",  "finally", "for",       "get",       "hide",
    "if",       "implements", "import", "in",      "interface", "is",        "late",
    "library",  "mixin",      "new",    "on",      "operator",  "part",      "required",
    "rethrow",  "return",     "sealed", "set",     "show",      "static",    "super",
    "switch",   "sync",       "this",   "throw",   "try",       "typedef",   "var",
    "when",     "while",      "with",   "yield"};
// Dart's tipos, lower-case primitives beside capitalized library types.
constexpr std::string_view kDART_TIPOS[] = {"bool",   "double", "dynamic", "int",   "num",
                                            "void",   "String", "List",    "Map",   "Set",
                                            "Future", "Stream", "Object",  "Never", "Iterable"};
// Dart's constantes.
constexpr std::string_view kDART_CONSTANTES[] = {"true", "false", "null"};
// Nim's palabras_clave, including operator words such as div, mod, shl, shr, xor, isnot and notin.
constexpr std::string_view kNIM_PALABRAS[] = {
    "addr",      "and",     "as",    "asm",      "bind",      "block",  "break",   "case",
    "cast",      "concept", "const", "continue", "converter", "defer",  "discard", "distinct",
    "div",       "do",      "elif",  "else",     "end",       "enum",   "except",  "export",
    "finally",   "for",     "from",  "func",     "if",        "import", "in",      "include",
    "interface", "is",      "isnot", "iterator", "let",       "macro",  "method",  "mixin",
    "mod",       "not",     "notin", "object",   "of",        "or",     "out",     "proc",
    "ptr",       "raise",   "ref",   "return",   "shl",       "shr",    "static",  "template",
    "try",       "tuple",   "type",  "using",    "var",       "when",   "while",   "xor",
    "yield"};
// Nim's tipos, including sized integers and openArray.
constexpr std::string_view kNIM_TIPOS[] = {
    "int",    "int8",   "int16",   "int32", "int64",   "uint",      "uint8",
    "uint16", "uint32", "uint64",  "float", "float32", "float64",   "bool",
    "char",   "string", "cstring", "seq",   "array",   "openArray", "pointer"};
// Nim's constantes, where result sits beside true, false and nil.
constexpr std::string_view kNIM_CONSTANTES[] = {"true", "false", "nil", "result"};
// Elixir's palabras_clave, mostly the def family of definition words.
constexpr std::string_view kELIXIR_PALABRAS[] = {
    "after",        "and",      "case",    "catch",    "cond",      "def",     "defdelegate",
    "defexception", "defguard", "defimpl", "defmacro", "defmodule", "defp",    "defprotocol",
    "defstruct",    "do",       "else",    "end",      "fn",        "for",     "if",
    "import",       "in",       "not",     "or",       "quote",     "raise",   "receive",
    "require",      "rescue",   "throw",   "try",      "unless",    "unquote", "use",
    "when",         "with"};
// Elixir's tipos.
constexpr std::string_view kELIXIR_TIPOS[] = {"atom",    "binary", "bitstring", "boolean", "float",
                                              "integer", "list",   "map",       "pid",     "tuple"};
// Elixir's constantes.
constexpr std::string_view kELIXIR_CONSTANTES[] = {"true", "false", "nil"};
// Erlang's palabras_clave, including the bitwise operator words band, bor, bsl and bsr.
constexpr std::string_view kERLANG_PALABRAS[] = {
    "after", "and",  "andalso", "band",   "begin",   "bnot", "bor", "bsl",  "bsr",
    "bxor",  "case", "catch",   "cond",   "div",     "end",  "fun", "if",   "let",
    "not",   "of",   "or",      "orelse", "receive", "rem",  "try", "when", "xor"};
// Erlang's tipos.
constexpr std::string_view kERLANG_TIPOS[] = {"atom", "binary", "boolean", "float", "integer",
                                              "list", "map",    "pid",     "tuple", "term"};
// Erlang's constantes, including the atoms ok and error and undefined.
constexpr std::string_view kERLANG_CONSTANTES[] = {"true", "false", "undefined", "ok", "error"};
// Clojure's palabras_clave. Entries such as "defn-", "set!", "->" and "->>" contain characters
// listed in CLOJURE's sufijos string.
constexpr std::string_view kCLOJURE_PALABRAS[] = {
    "def",       "defn",    "defn-",     "defmacro", "defmulti", "defmethod", "defprotocol",
    "defrecord", "deftype", "defstruct", "do",       "doseq",    "dotimes",   "fn",
    "for",       "if",      "if-let",    "if-not",   "let",      "letfn",     "loop",
    "ns",        "quote",   "recur",     "require",  "set!",     "throw",     "try",
    "catch",     "finally", "var",       "when",     "when-let", "when-not",  "while",
    "cond",      "condp",   "case",      "->",       "->>",      "import",    "in-ns",
    "reify",     "binding"};
// Clojure's constantes. CLOJURE has no tipos list, so only these and the keywords are matched by
// word.
constexpr std::string_view kCLOJURE_CONSTANTES[] = {"true", "false", "nil"};
// R's palabras_clave, which also holds library, require and source.
constexpr std::string_view kERRE_PALABRAS[] = {"break",   "else",    "for",    "function", "if",
                                               "in",      "next",    "repeat", "return",   "while",
                                               "library", "require", "source", "switch"};
// R's tipos.
constexpr std::string_view kERRE_TIPOS[] = {"character", "complex", "double", "integer", "logical",
                                            "numeric",   "raw",     "list",   "factor"};
// R's constantes, including the one-letter T and F. Only the bare one-letter words match, because
// clasificar compares entries of the word's byte length only.
constexpr std::string_view kERRE_CONSTANTES[] = {"TRUE", "FALSE", "NULL", "NA",
                                                 "Inf",  "NaN",   "T",    "F"};
// Perl's palabras_clave, including the string comparison words eq, ne, lt, gt, le, ge and cmp.
constexpr std::string_view kPERL_PALABRAS[] = {
    "and",   "cmp",     "continue", "do",   "else",      "elsif",   "eq",     "eval",
    "exit",  "for",     "foreach",  "ge",   "gt",        "if",      "last",   "le",
    "local", "lt",      "my",       "ne",   "next",      "no",      "not",    "or",
    "our",   "package", "print",    "redo", "ref",       "require", "return", "say",
    "sub",   "unless",  "until",    "use",  "wantarray", "while",   "qw",     "qq"};
// Perl's tipos slot holds defined, undef, bless and scalar.
constexpr std::string_view kPERL_TIPOS[] = {"scalar", "defined", "undef", "bless"};
// Perl's constantes, including the filehandles STDIN, STDOUT and STDERR.
constexpr std::string_view kPERL_CONSTANTES[] = {"__PACKAGE__", "__END__", "__DATA__",
                                                 "STDIN",       "STDOUT",  "STDERR"};
// Julia's palabras_clave, including baremodule, mutable and primitive.
constexpr std::string_view kJULIA_PALABRAS[] = {
    "abstract", "baremodule", "begin",   "break",     "catch",  "const",   "continue",
    "do",       "else",       "elseif",  "end",       "export", "finally", "for",
    "function", "global",     "if",      "import",    "in",     "let",     "local",
    "macro",    "module",     "mutable", "primitive", "quote",  "return",  "struct",
    "try",      "type",       "using",   "where",     "while"};
// Julia's tipos, all capitalized, which overlaps JULIA's mayuscula_es_tipo.
constexpr std::string_view kJULIA_TIPOS[] = {"Int",    "Int8",    "Int16",   "Int32",   "Int64",
                                             "UInt",   "Float16", "Float32", "Float64", "Bool",
                                             "Char",   "String",  "Symbol",  "Array",   "Vector",
                                             "Matrix", "Dict",    "Set",     "Tuple",   "Any"};
// Julia's constantes, including nothing and missing.
constexpr std::string_view kJULIA_CONSTANTES[] = {"true",    "false", "nothing",
                                                  "missing", "Inf",   "NaN"};
// OCaml's palabras_clave. OCAML has no line-comment prefix list, so comments come only from its
// block delimiters.
constexpr std::string_view kOCAML_PALABRAS[] = {
    "and",     "as",      "assert",  "begin",     "class",    "constraint",  "do",     "done",
    "downto",  "else",    "end",     "exception", "external", "for",         "fun",    "function",
    "functor", "if",      "in",      "include",   "inherit",  "initializer", "lazy",   "let",
    "match",   "method",  "module",  "mutable",   "new",      "nonrec",      "object", "of",
    "open",    "private", "rec",     "sig",       "struct",   "then",        "to",     "try",
    "type",    "val",     "virtual", "when",      "while",    "with"};
// OCaml's tipos.
constexpr std::string_view kOCAML_TIPOS[] = {"bool",   "char",   "float", "int",   "list",
                                             "option", "string", "unit",  "array", "ref"};
// OCaml's constantes, including "()", which is made only of punctuation.
constexpr std::string_view kOCAML_CONSTANTES[] = {"true", "false", "None", "Some", "()"};
// Emacs Lisp palabras_clave. Entries such as "let*" and "setq-default" contain characters listed
// in ELISP's sufijos string.
constexpr std::string_view kELISP_PALABRAS[] = {"defun",
                                                "defvar",
                                                "defcustom",
                                                "defconst",
                                                "defmacro",
                                                "defgroup",
                                                "defface",
                                                "lambda",
                                                "let",
                                                "let*",
                                                "if",
                                                "when",
                                                "unless",
                                                "cond",
                                                "while",
                                                "dolist",
                                                "dotimes",
                                                "progn",
                                                "prog1",
                                                "setq",
                                                "setq-default",
                                                "require",
                                                "provide",
                                                "interactive",
                                                "save-excursion",
                                                "with-current-buffer",
                                                "condition-case",
                                                "unwind-protect",
                                                "and",
                                                "or",
                                                "not",
                                                "quote"};
// Emacs Lisp constantes: t and nil. ELISP has no tipos list.
constexpr std::string_view kELISP_CONSTANTES[] = {"t", "nil"};
// Vim script's palabras_clave, including the end words endif, endwhile and endfunction.
constexpr std::string_view kVIMSCRIPT_PALABRAS[] = {
    "if",      "elseif",    "else",        "endif",    "while",      "endwhile", "for",
    "endfor",  "function",  "endfunction", "return",   "let",        "unlet",    "call",
    "execute", "set",       "setlocal",    "map",      "nmap",       "vmap",     "imap",
    "noremap", "nnoremap",  "inoremap",    "vnoremap", "autocmd",    "augroup",  "source",
    "try",     "catch",     "endtry",      "finally",  "throw",      "echo",     "echom",
    "command", "highlight", "syntax",      "normal",   "vim9script", "def",      "enddef",
    "export",  "import",    "const",       "var"};
// Vim script's tipos.
constexpr std::string_view kVIMSCRIPT_TIPOS[] = {"number", "string", "list", "dict",
                                                 "func",   "bool",   "blob"};
// Each entry contains ':', a character in VIMSCRIPT's sufijos string.
constexpr std::string_view kVIMSCRIPT_CONSTANTES[] = {"v:true", "v:false", "v:null"};
// The assembly palabras_clave list holds instruction mnemonics, such as mov and jmp, and
// directives, such as section and db.
constexpr std::string_view kASM_PALABRAS[] = {
    "mov",     "movq",   "movl",   "movb",  "lea",  "push", "pop", "call", "ret",     "jmp",
    "je",      "jne",    "jz",     "jnz",   "jg",   "jl",   "jge", "jle",  "cmp",     "test",
    "add",     "sub",    "mul",    "imul",  "div",  "idiv", "inc", "dec",  "and",     "or",
    "xor",     "not",    "shl",    "shr",   "sar",  "nop",  "hlt", "int",  "syscall", "leave",
    "section", "global", "extern", "db",    "dw",   "dd",   "dq",  "equ",  "times",   "resb",
    "align",   "byte",   "word",   "dword", "qword"};
// The assembly tipos slot holds register names. ASM has no constantes list.
constexpr std::string_view kASM_TIPOS[] = {
    "rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rsp", "rbp", "eax",  "ebx",  "ecx",  "edx",
    "esi", "edi", "esp", "ebp", "ax",  "bx",  "cx",  "dx",  "al",   "bl",   "cl",   "dl",
    "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15", "xmm0", "xmm1", "xmm2", "xmm3"};
// PowerShell's palabras_clave. POWERSHELL sets ignora_mayusculas, so "Function" and "FOREACH"
// match too.
constexpr std::string_view kPOWERSHELL_PALABRAS[] = {
    "begin",   "break",  "catch",    "class", "continue", "data",   "do",      "dynamicparam",
    "else",    "elseif", "end",      "enum",  "exit",     "filter", "finally", "for",
    "foreach", "from",   "function", "if",    "in",       "param",  "process", "return",
    "switch",  "throw",  "trap",     "try",   "until",    "using",  "while",   "workflow"};
// PowerShell's tipos, also matched without regard to ASCII case.
constexpr std::string_view kPOWERSHELL_TIPOS[] = {
    "string", "int",   "long",      "bool",     "double",      "decimal", "char",
    "byte",   "array", "hashtable", "psobject", "scriptblock", "void"};
// Every entry starts with '$', which is POWERSHELL's sigilos string.
constexpr std::string_view kPOWERSHELL_CONSTANTES[] = {"$true", "$false", "$null",
                                                       "$_",    "$args",  "$PSItem"};
// Batch's palabras_clave, mixing commands such as copy and del with words such as errorlevel and
// exist. BATCH sets ignora_mayusculas, so upper-case commands match these lower-case entries.
constexpr std::string_view kBATCH_PALABRAS[] = {
    "call", "echo",  "endlocal", "exit",     "for",   "goto",       "if",      "in",    "do",
    "not",  "pause", "set",      "setlocal", "shift", "start",      "cd",      "copy",  "del",
    "dir",  "md",    "rd",       "ren",      "type",  "errorlevel", "defined", "exist", "else"};
// Batch constantes: nul, on and off. BATCH has no tipos list.
constexpr std::string_view kBATCH_CONSTANTES[] = {"nul", "on", "off"};
// Make's palabras_clave, mixing directives such as ifeq and define with function names such as
// patsubst and wildcard. MAKE has neither tipos nor constantes.
constexpr std::string_view kMAKE_PALABRAS[] = {
    "ifeq",     "ifneq",    "ifdef",    "ifndef",  "else",      "endif",    "include", "-include",
    "sinclude", "define",   "endef",    "export",  "unexport",  "override", "vpath",   "wildcard",
    "shell",    "patsubst", "subst",    "foreach", "call",      "eval",     "value",   "origin",
    "notdir",   "dir",      "basename", "suffix",  "addprefix", "addsuffix"};
// CMake's command names, all lower case. CMAKE sets ignora_mayusculas, so upper-case spellings
// such as ADD_LIBRARY also match.
constexpr std::string_view kCMAKE_PALABRAS[] = {"add_executable",
                                                "add_library",
                                                "add_subdirectory",
                                                "add_custom_command",
                                                "add_custom_target",
                                                "add_definitions",
                                                "cmake_minimum_required",
                                                "else",
                                                "elseif",
                                                "endforeach",
                                                "endfunction",
                                                "endif",
                                                "endmacro",
                                                "endwhile",
                                                "find_package",
                                                "find_library",
                                                "foreach",
                                                "function",
                                                "if",
                                                "include",
                                                "include_directories",
                                                "install",
                                                "list",
                                                "macro",
                                                "message",
                                                "option",
                                                "project",
                                                "return",
                                                "set",
                                                "set_target_properties",
                                                "string",
                                                "target_compile_options",
                                                "target_include_directories",
                                                "target_link_libraries",
                                                "while"};
// CMake's tipos slot holds cache types and the PUBLIC, PRIVATE and INTERFACE words, all upper
// case.
constexpr std::string_view kCMAKE_TIPOS[] = {"BOOL",     "STRING", "PATH",    "FILEPATH",
                                             "INTERNAL", "PUBLIC", "PRIVATE", "INTERFACE"};
// CMake's constantes, including NOTFOUND, REQUIRED and QUIET.
constexpr std::string_view kCMAKE_CONSTANTES[] = {"ON",       "OFF",      "TRUE", "FALSE",
                                                  "NOTFOUND", "REQUIRED", "QUIET"};
// Dockerfile instructions, all upper case. DOCKERFILE sets ignora_mayusculas, so "from" and "run"
// match too. It has no tipos or constantes.
constexpr std::string_view kDOCKERFILE_PALABRAS[] = {
    "FROM",    "RUN",        "CMD",         "LABEL",  "MAINTAINER", "EXPOSE",  "ENV",
    "ADD",     "COPY",       "ENTRYPOINT",  "VOLUME", "USER",       "WORKDIR", "ARG",
    "ONBUILD", "STOPSIGNAL", "HEALTHCHECK", "SHELL",  "AS"};
// Nix's palabras_clave, which also holds builtins, derivation and mkDerivation.
constexpr std::string_view kNIX_PALABRAS[] = {
    "assert", "else", "if",   "in",     "inherit",  "let",        "or",
    "rec",    "then", "with", "import", "builtins", "derivation", "mkDerivation"};
// Nix's constantes. NIX has no tipos list.
constexpr std::string_view kNIX_CONSTANTES[] = {"true", "false", "null"};
// HCL's palabras_clave: block names such as resource and provider, and meta-arguments such as
// for_each and depends_on.
constexpr std::string_view kHCL_PALABRAS[] = {"resource",
                                              "provider",
                                              "variable",
                                              "output",
                                              "module",
                                              "data",
                                              "locals",
                                              "terraform",
                                              "for",
                                              "for_each",
                                              "if",
                                              "in",
                                              "dynamic",
                                              "content",
                                              "depends_on",
                                              "count",
                                              "provisioner",
                                              "backend",
                                              "required_providers"};
// HCL's tipos.
constexpr std::string_view kHCL_TIPOS[] = {"string", "number", "bool",  "list", "map",
                                           "set",    "object", "tuple", "any"};
// HCL's constantes.
constexpr std::string_view kHCL_CONSTANTES[] = {"true", "false", "null"};
// Protocol Buffers palabras_clave.
constexpr std::string_view kPROTO_PALABRAS[] = {
    "syntax",   "package", "import",     "option",   "message",  "enum",  "service",
    "rpc",      "returns", "repeated",   "optional", "required", "oneof", "map",
    "reserved", "extend",  "extensions", "public",   "weak",     "stream"};
// Protocol Buffers scalar type names.
constexpr std::string_view kPROTO_TIPOS[] = {"double",   "float",    "int32",  "int64",   "uint32",
                                             "uint64",   "sint32",   "sint64", "fixed32", "fixed64",
                                             "sfixed32", "sfixed64", "bool",   "string",  "bytes"};
// Protocol Buffers constantes: only true and false.
constexpr std::string_view kPROTO_CONSTANTES[] = {"true", "false"};
// GraphQL's palabras_clave.
constexpr std::string_view kGRAPHQL_PALABRAS[] = {
    "query",      "mutation", "subscription", "fragment",  "on",     "type",
    "input",      "enum",     "interface",    "union",     "schema", "scalar",
    "implements", "extend",   "directive",    "repeatable"};
// GraphQL's builtin scalar names, all capitalized, which overlaps GRAPHQL's mayuscula_es_tipo.
constexpr std::string_view kGRAPHQL_TIPOS[] = {"Int", "Float", "String", "Boolean", "ID"};
// GraphQL's constantes.
constexpr std::string_view kGRAPHQL_CONSTANTES[] = {"true", "false", "null"};
// TeX command names, each starting with a backslash, the character TEX lists as its sigilos. TEX
// has no tipos or constantes.
constexpr std::string_view kTEX_PALABRAS[] = {
    "\\begin",          "\\end",        "\\documentclass",
    "\\usepackage",     "\\section",    "\\subsection",
    "\\subsubsection",  "\\chapter",    "\\part",
    "\\paragraph",      "\\newcommand", "\\renewcommand",
    "\\newenvironment", "\\label",      "\\ref",
    "\\cite",           "\\item",       "\\textbf",
    "\\textit",         "\\emph",       "\\includegraphics",
    "\\input",          "\\include",    "\\caption",
    "\\footnote",       "\\title",      "\\author",
    "\\date",           "\\maketitle"};
// Groovy's palabras_clave, including def and trait.
constexpr std::string_view kGROOVY_PALABRAS[] = {
    "abstract",     "as",        "assert",     "break",     "case",   "catch",     "class",
    "const",        "continue",  "def",        "default",   "do",     "else",      "enum",
    "extends",      "final",     "finally",    "for",       "goto",   "if",        "implements",
    "import",       "in",        "instanceof", "interface", "native", "new",       "package",
    "private",      "protected", "public",     "return",    "static", "super",     "switch",
    "synchronized", "this",      "throw",      "throws",    "trait",  "transient", "try",
    "void",         "volatile",  "while"};
// Groovy's tipos, including BigDecimal and BigInteger.
constexpr std::string_view kGROOVY_TIPOS[] = {
    "boolean", "byte", "char", "double", "float",  "int",        "long",      "short",
    "String",  "List", "Map",  "Set",    "Object", "BigDecimal", "BigInteger"};
// Groovy's constantes, where it sits beside true, false and null.
constexpr std::string_view kGROOVY_CONSTANTES[] = {"true", "false", "null", "it"};
// Crystal's palabras_clave. "is_a?" holds a '?', a character in CRYSTAL's sufijos string.
constexpr std::string_view kCRYSTAL_PALABRAS[] = {"abstract",   "alias",
                                                  "annotation", "as",
                                                  "begin",      "break",
                                                  "case",       "class",
                                                  "def",        "do",
                                                  "else",       "elsif",
                                                  "end",        "ensure",
                                                  "enum",       "extend",
                                                  "for",        "fun",
                                                  "if",         "in",
                                                  "include",    "instance_sizeof",
                                                  "is_a?",      "lib",
                                                  "macro",      "module",
                                                  "next",       "of",
                                                  "out",        "pointerof",
                                                  "private",    "protected",
                                                  "require",    "rescue",
                                                  "return",     "select",
                                                  "self",       "sizeof",
                                                  "struct",     "super",
                                                  "then",       "type",
                                                  "typeof",     "uninitialized",
                                                  "union",      "unless",
                                                  "until",      "when",
                                                  "while",      "with",
                                                  "yield"};
// Crystal's tipos, all capitalized, which overlaps CRYSTAL's mayuscula_es_tipo.
constexpr std::string_view kCRYSTAL_TIPOS[] = {
    "Bool",   "Char",   "Float32", "Float64", "Int8",  "Int16", "Int32", "Int64", "UInt8", "UInt16",
    "UInt32", "UInt64", "String",  "Symbol",  "Array", "Hash",  "Set",   "Tuple", "Nil"};
// Crystal's constantes.
constexpr std::string_view kCRYSTAL_CONSTANTES[] = {"true", "false", "nil"};

// Line-comment prefixes, one array per descriptor, which fills its comentarios_linea slot. Most
// hold a single prefix. A few hold two or three, and OCAML passes none.
constexpr std::string_view kRUST_LINEA[] = {"//"};
constexpr std::string_view kPYTHON_LINEA[] = {"#"};
constexpr std::string_view kJS_LINEA[] = {"//"};
constexpr std::string_view kGO_LINEA[] = {"//"};
constexpr std::string_view kC_LINEA[] = {"//"};
constexpr std::string_view kJAVA_LINEA[] = {"//"};
constexpr std::string_view kRUBY_LINEA[] = {"#"};
// PHP takes two line-comment prefixes, "//" and "#".
constexpr std::string_view kPHP_LINEA[] = {"//", "#"};
constexpr std::string_view kSWIFT_LINEA[] = {"//"};
// Lua's block opener "--[[" begins with this same prefix. Which one applies at such a spot depends
// on the order tokenizar tries them.
constexpr std::string_view kLUA_LINEA[] = {"--"};
constexpr std::string_view kZIG_LINEA[] = {"//"};
constexpr std::string_view kHASKELL_LINEA[] = {"--"};
constexpr std::string_view kSHELL_LINEA[] = {"#"};
constexpr std::string_view kSQL_LINEA[] = {"--"};
constexpr std::string_view kRHAI_LINEA[] = {"//"};
constexpr std::string_view kCSHARP_LINEA[] = {"//"};
constexpr std::string_view kSCALA_LINEA[] = {"//"};
constexpr std::string_view kDART_LINEA[] = {"//"};
// Nim's block opener "#[" begins with this prefix, so the order tokenizar tries them decides which
// applies.
constexpr std::string_view kNIM_LINEA[] = {"#"};
constexpr std::string_view kELIXIR_LINEA[] = {"#"};
constexpr std::string_view kERLANG_LINEA[] = {"%"};
constexpr std::string_view kCLOJURE_LINEA[] = {";"};
constexpr std::string_view kERRE_LINEA[] = {"#"};
constexpr std::string_view kPERL_LINEA[] = {"#"};
// Julia's block opener "#=" begins with this prefix, so the order tokenizar tries them decides
// which applies.
constexpr std::string_view kJULIA_LINEA[] = {"#"};
constexpr std::string_view kELISP_LINEA[] = {";"};
// A double quote opens a Vim script comment here. VIMSCRIPT's comillas string holds only the
// single quote, so '"' is not also a quote for it.
constexpr std::string_view kVIMSCRIPT_LINEA[] = {"\"", "#"};
// Assembly takes three prefixes to cover several comment styles.
constexpr std::string_view kASM_LINEA[] = {";", "#", "//"};
constexpr std::string_view kPOWERSHELL_LINEA[] = {"#"};
// The trailing space makes "rem " four characters, so text such as "remark" does not begin with
// it. "::" is the second prefix.
constexpr std::string_view kBATCH_LINEA[] = {"rem ", "::"};
constexpr std::string_view kMAKE_LINEA[] = {"#"};
constexpr std::string_view kCMAKE_LINEA[] = {"#"};
constexpr std::string_view kDOCKERFILE_LINEA[] = {"#"};
constexpr std::string_view kNIX_LINEA[] = {"#"};
// HCL takes both "#" and "//".
constexpr std::string_view kHCL_LINEA[] = {"#", "//"};
constexpr std::string_view kPROTO_LINEA[] = {"//"};
constexpr std::string_view kGRAPHQL_LINEA[] = {"#"};
// TeX line comments start at '%'. TEX has no quote characters, so '%' is never inside a string for
// it.
constexpr std::string_view kTEX_LINEA[] = {"%"};
constexpr std::string_view kGROOVY_LINEA[] = {"//"};
// Crystal's single line-comment prefix.
constexpr std::string_view kCRYSTAL_LINEA[] = {"#"};

}  // namespace

const Sintaxis RUST = {"/*",        "*/",   kRUST_PALABRAS, kRUST_TIPOS, kRUST_CONSTANTES,
                       kRUST_LINEA, U"\"'", U"!",           U"",         U"",
                       false,       false,  true,           false};

// PYTHON has no block delimiters, so its comments come only from "#". It sets comillas_triples and
// lists "@" as decoradores. Its other flags are false.
const Sintaxis PYTHON = {std::nullopt,
                         std::nullopt,
                         kPYTHON_PALABRAS,
                         kPYTHON_TIPOS,
                         kPYTHON_CONSTANTES,
                         kPYTHON_LINEA,
                         U"\"'",
                         U"",
                         U"",
                         U"@",
                         true,
                         false,
                         false,
                         false};

// JS adds the backtick to its quotes, "$" as sigilos and "@" as decoradores, and sets
// mayuscula_es_tipo.
const Sintaxis JS = {"/*", "*/", kJS_PALABRAS, kJS_TIPOS, kJS_CONSTANTES, kJS_LINEA, U"\"'`",
                     U"",  U"$", U"@",         false,     false,          true,      false};

// GO also quotes with the backtick but leaves sufijos, sigilos, decoradores and every flag empty
// or false.
const Sintaxis GO = {"/*", "*/", kGO_PALABRAS, kGO_TIPOS, kGO_CONSTANTES, kGO_LINEA, U"\"'`",
                     U"",  U"",  U"",          false,     false,          false,     false};

// C is the only descriptor here that sets directivas. Its other flags are false.
const Sintaxis C = {"/*", "*/", kC_PALABRAS, kC_TIPOS, kC_CONSTANTES, kC_LINEA, U"\"'",
                    U"",  U"",  U"",         false,    false,         false,    true};

// JAVA takes "@" as decoradores and sets mayuscula_es_tipo.
const Sintaxis JAVA = {"/*",
                       "*/",
                       kJAVA_PALABRAS,
                       kJAVA_TIPOS,
                       kJAVA_CONSTANTES,
                       kJAVA_LINEA,
                       U"\"'",
                       U"",
                       U"",
                       U"@",
                       false,
                       false,
                       true,
                       false};

// RUBY has no block delimiters. It lists "?!" as sufijos and "@$" as sigilos, and sets
// mayuscula_es_tipo.
const Sintaxis RUBY = {std::nullopt, std::nullopt, kRUBY_PALABRAS, kRUBY_TIPOS, kRUBY_CONSTANTES,
                       kRUBY_LINEA,  U"\"'",       U"?!",          U"@$",       U"",
                       false,        false,        true,           false};

// PHP lists "$" as sigilos, which its "$this" constant starts with, and "@" as decoradores.
const Sintaxis PHP = {"/*", "*/", kPHP_PALABRAS, kPHP_TIPOS, kPHP_CONSTANTES, kPHP_LINEA, U"\"'",
                      U"",  U"$", U"@",          false,      false,           true,       false};

// SWIFT matches JAVA's settings apart from its own word lists.
const Sintaxis SWIFT = {"/*",
                        "*/",
                        kSWIFT_PALABRAS,
                        kSWIFT_TIPOS,
                        kSWIFT_CONSTANTES,
                        kSWIFT_LINEA,
                        U"\"'",
                        U"",
                        U"",
                        U"@",
                        false,
                        false,
                        true,
                        false};

// LUA uses "--[[" and "]]" as block delimiters and sets no flag.
const Sintaxis LUA = {"--[[", "]]", kLUA_PALABRAS, kLUA_TIPOS, kLUA_CONSTANTES, kLUA_LINEA, U"\"'",
                      U"",    U"",  U"",           false,      false,           false,      false};

// ZIG has no block delimiters, only "//" comments, and sets mayuscula_es_tipo.
const Sintaxis ZIG = {std::nullopt, std::nullopt, kZIG_PALABRAS, kZIG_TIPOS, kZIG_CONSTANTES,
                      kZIG_LINEA,   U"\"'",       U"",           U"",        U"",
                      false,        false,        true,          false};

// HASKELL uses "{-" and "-}" as block delimiters. The single quote is both in its comillas and its
// sufijos.
const Sintaxis HASKELL = {"{-",
                          "-}",
                          kHASKELL_PALABRAS,
                          kHASKELL_TIPOS,
                          kHASKELL_CONSTANTES,
                          kHASKELL_LINEA,
                          U"\"'",
                          U"'",
                          U"",
                          U"",
                          false,
                          false,
                          true,
                          false};

// SHELL has no block delimiters, takes "$" as sigilos and sets no flag.
const Sintaxis SHELL = {std::nullopt,
                        std::nullopt,
                        kSHELL_PALABRAS,
                        kSHELL_TIPOS,
                        kSHELL_CONSTANTES,
                        kSHELL_LINEA,
                        U"\"'",
                        U"",
                        U"$",
                        U"",
                        false,
                        false,
                        false,
                        false};

// SQL lists its quotes single quote first. It is one of the descriptors that set
// ignora_mayusculas, which its lower-case word lists rely on for upper-case text.
const Sintaxis SQL = {"/*",       "*/",   kSQL_PALABRAS, kSQL_TIPOS, kSQL_CONSTANTES,
                      kSQL_LINEA, U"'\"", U"",           U"",        U"",
                      false,      true,   false,         false};

const Sintaxis RHAI = {
    "/*",  "*/",  kRHAI_PALABRAS, kRHAI_TIPOS, kRHAI_CONSTANTES, kRHAI_LINEA, U"\"'", U"", U"", U"",
    false, false, false,          false};

// CSHARP sets mayuscula_es_tipo but leaves decoradores empty.
const Sintaxis CSHARP = {"/*",
                         "*/",
                         kCSHARP_PALABRAS,
                         kCSHARP_TIPOS,
                         kCSHARP_CONSTANTES,
                         kCSHARP_LINEA,
                         U"\"'",
                         U"",
                         U"",
                         U"",
                         false,
                         false,
                         true,
                         false};

// SCALA sets comillas_triples and mayuscula_es_tipo and takes "@" as decoradores.
const Sintaxis SCALA = {"/*",
                        "*/",
                        kSCALA_PALABRAS,
                        kSCALA_TIPOS,
                        kSCALA_CONSTANTES,
                        kSCALA_LINEA,
                        U"\"'",
                        U"",
                        U"",
                        U"@",
                        true,
                        false,
                        true,
                        false};

// DART has the same settings as SCALA apart from its word lists.
const Sintaxis DART = {
    "/*", "*/",  kDART_PALABRAS, kDART_TIPOS, kDART_CONSTANTES, kDART_LINEA, U"\"'", U"", U"", U"@",
    true, false, true,           false};

// NIM uses "#[" and "]#" as block delimiters and sets comillas_triples and mayuscula_es_tipo.
const Sintaxis NIM = {"#[", "]#", kNIM_PALABRAS, kNIM_TIPOS, kNIM_CONSTANTES, kNIM_LINEA, U"\"'",
                      U"",  U"",  U"",           true,       false,           true,       false};

// ELIXIR has no block delimiters. It lists "?!" as sufijos and "@" as decoradores, and sets
// comillas_triples and mayuscula_es_tipo.
const Sintaxis ELIXIR = {std::nullopt,
                         std::nullopt,
                         kELIXIR_PALABRAS,
                         kELIXIR_TIPOS,
                         kELIXIR_CONSTANTES,
                         kELIXIR_LINEA,
                         U"\"'",
                         U"?!",
                         U"",
                         U"@",
                         true,
                         false,
                         true,
                         false};

// ERLANG has only "%" comments and sets mayuscula_es_tipo.
const Sintaxis ERLANG = {std::nullopt,
                         std::nullopt,
                         kERLANG_PALABRAS,
                         kERLANG_TIPOS,
                         kERLANG_CONSTANTES,
                         kERLANG_LINEA,
                         U"\"'",
                         U"",
                         U"",
                         U"",
                         false,
                         false,
                         true,
                         false};

// CLOJURE passes an empty tipos span, so no word matches a type by list. It quotes only with '"',
// lists the punctuation of its hyphenated keywords as sufijos and takes ":" as sigilos.
const Sintaxis CLOJURE = {std::nullopt,
                          std::nullopt,
                          kCLOJURE_PALABRAS,
                          {},
                          kCLOJURE_CONSTANTES,
                          kCLOJURE_LINEA,
                          U"\"",
                          U"-?!*+/><=",
                          U":",
                          U"",
                          false,
                          false,
                          false,
                          false};

// ERRE lists "." as sufijos and sets no flag.
const Sintaxis ERRE = {std::nullopt, std::nullopt, kERRE_PALABRAS, kERRE_TIPOS, kERRE_CONSTANTES,
                       kERRE_LINEA,  U"\"'",       U".",           U"",         U"",
                       false,        false,        false,          false};

// PERL takes "$@%" as sigilos and sets no flag.
const Sintaxis PERL = {std::nullopt,
                       std::nullopt,
                       kPERL_PALABRAS,
                       kPERL_TIPOS,
                       kPERL_CONSTANTES,
                       kPERL_LINEA,
                       U"\"'",
                       U"",
                       U"$@%",
                       U"",
                       false,
                       false,
                       false,
                       false};

// JULIA uses "#=" and "=#" as block delimiters, lists "!" as sufijos, and sets comillas_triples
// and mayuscula_es_tipo.
const Sintaxis JULIA = {"#=",
                        "=#",
                        kJULIA_PALABRAS,
                        kJULIA_TIPOS,
                        kJULIA_CONSTANTES,
                        kJULIA_LINEA,
                        U"\"'",
                        U"!",
                        U"",
                        U"",
                        true,
                        false,
                        true,
                        false};

// OCAML passes an empty comentarios_linea span, so its only comments are "(*" blocks. The single
// quote is in its sufijos, not its comillas.
const Sintaxis OCAML = {"(*",
                        "*)",
                        kOCAML_PALABRAS,
                        kOCAML_TIPOS,
                        kOCAML_CONSTANTES,
                        {},
                        U"\"",
                        U"'",
                        U"",
                        U"",
                        false,
                        false,
                        true,
                        false};

// ELISP has no tipos, quotes only with '"' and shares CLOJURE's sufijos string.
const Sintaxis ELISP = {std::nullopt, std::nullopt, kELISP_PALABRAS, {},   kELISP_CONSTANTES,
                        kELISP_LINEA, U"\"",        U"-?!*+/><=",    U"",  U"",
                        false,        false,        false,           false};

// VIMSCRIPT quotes only with the single quote, lists ":#" as sufijos and takes "&$" as sigilos.
const Sintaxis VIMSCRIPT = {std::nullopt,
                            std::nullopt,
                            kVIMSCRIPT_PALABRAS,
                            kVIMSCRIPT_TIPOS,
                            kVIMSCRIPT_CONSTANTES,
                            kVIMSCRIPT_LINEA,
                            U"'",
                            U":#",
                            U"&$",
                            U"",
                            false,
                            false,
                            false,
                            false};

// ASM passes an empty constantes span and takes "%." as sigilos.
const Sintaxis ASM = {"/*", "*/",  kASM_PALABRAS, kASM_TIPOS, {},    kASM_LINEA, U"\"'",
                      U"",  U"%.", U"",           false,      false, false,      false};

// POWERSHELL uses "<#" and "#>" as block delimiters, lists "-" as sufijos and "$" as sigilos, and
// sets ignora_mayusculas.
const Sintaxis POWERSHELL = {"<#",
                             "#>",
                             kPOWERSHELL_PALABRAS,
                             kPOWERSHELL_TIPOS,
                             kPOWERSHELL_CONSTANTES,
                             kPOWERSHELL_LINEA,
                             U"\"'",
                             U"-",
                             U"$",
                             U"",
                             false,
                             true,
                             false,
                             false};

// BATCH quotes only with '"', takes "%" as sigilos and sets ignora_mayusculas.
const Sintaxis BATCH = {std::nullopt,
                        std::nullopt,
                        kBATCH_PALABRAS,
                        {},
                        kBATCH_CONSTANTES,
                        kBATCH_LINEA,
                        U"\"",
                        U"",
                        U"%",
                        U"",
                        false,
                        true,
                        false,
                        false};

// MAKE passes empty tipos and constantes spans, lists "-" as sufijos and takes "$.@" as sigilos.
const Sintaxis MAKE = {std::nullopt, std::nullopt, kMAKE_PALABRAS, {},     {},
                       kMAKE_LINEA,  U"\"'",       U"-",           U"$.@", U"",
                       false,        false,        false,          false};

// CMAKE quotes only with '"', takes "$" as sigilos and sets ignora_mayusculas.
const Sintaxis CMAKE = {std::nullopt,
                        std::nullopt,
                        kCMAKE_PALABRAS,
                        kCMAKE_TIPOS,
                        kCMAKE_CONSTANTES,
                        kCMAKE_LINEA,
                        U"\"",
                        U"",
                        U"$",
                        U"",
                        false,
                        true,
                        false,
                        false};

// DOCKERFILE has keywords only, takes "$" as sigilos and sets ignora_mayusculas, so lower-case
// instructions also match.
const Sintaxis DOCKERFILE = {std::nullopt, std::nullopt, kDOCKERFILE_PALABRAS,
                             {},           {},           kDOCKERFILE_LINEA,
                             U"\"'",       U"",          U"$",
                             U"",          false,        true,
                             false,        false};

const Sintaxis NIX = {"/*",  "*/", kNIX_PALABRAS, {},    kNIX_CONSTANTES, kNIX_LINEA, U"\"'",
                      U"-'", U"",  U"",           false, false,           false,      false};

const Sintaxis HCL = {"/*", "*/", kHCL_PALABRAS, kHCL_TIPOS, kHCL_CONSTANTES, kHCL_LINEA, U"\"'",
                      U"-", U"",  U"",           false,      false,           false,      false};

const Sintaxis PROTO = {"/*",
                        "*/",
                        kPROTO_PALABRAS,
                        kPROTO_TIPOS,
                        kPROTO_CONSTANTES,
                        kPROTO_LINEA,
                        U"\"'",
                        U"",
                        U"",
                        U"",
                        false,
                        false,
                        true,
                        false};

// GRAPHQL quotes only with '"', takes "@" as decoradores, and sets comillas_triples and
// mayuscula_es_tipo.
const Sintaxis GRAPHQL = {std::nullopt,
                          std::nullopt,
                          kGRAPHQL_PALABRAS,
                          kGRAPHQL_TIPOS,
                          kGRAPHQL_CONSTANTES,
                          kGRAPHQL_LINEA,
                          U"\"",
                          U"",
                          U"",
                          U"@",
                          true,
                          false,
                          true,
                          false};

// TEX has an empty comillas string, so no character opens a string. Its only sigil is the
// backslash.
const Sintaxis TEX = {std::nullopt, std::nullopt, kTEX_PALABRAS, {},    {},    kTEX_LINEA, U"",
                      U"",          U"\\",        U"",           false, false, false,      false};

// GROOVY shares SCALA's and DART's settings: "@" decoradores, comillas_triples and
// mayuscula_es_tipo.
const Sintaxis GROOVY = {"/*",
                         "*/",
                         kGROOVY_PALABRAS,
                         kGROOVY_TIPOS,
                         kGROOVY_CONSTANTES,
                         kGROOVY_LINEA,
                         U"\"'",
                         U"",
                         U"",
                         U"@",
                         true,
                         false,
                         true,
                         false};

// CRYSTAL lists "?!" as sufijos and "@" as sigilos, and sets mayuscula_es_tipo.
const Sintaxis CRYSTAL = {std::nullopt,
                          std::nullopt,
                          kCRYSTAL_PALABRAS,
                          kCRYSTAL_TIPOS,
                          kCRYSTAL_CONSTANTES,
                          kCRYSTAL_LINEA,
                          U"\"'",
                          U"?!",
                          U"@",
                          U"",
                          false,
                          false,
                          true,
                          false};

}  // namespace brisole_widget_text_editor_core::sintaxis
