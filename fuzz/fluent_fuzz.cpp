// Fluent resources from hostile bytes: parse, build a bundle and format every
// message and attribute, with and without arguments.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fluent/bundle.h"
#include "fluent/syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  auto resource = std::make_shared<fluent::Resource>(fluent::parse(source));
  // Each parse error's text is built too, so error formatting is exercised as well.
  for (const auto& error : resource->errors()) (void)error.text();

  // The result of parsing "en-US" is dereferenced without a check.
  fluent::Bundle bundle({*fluent::LanguageIdentifier::parse("en-US")});
  bundle.add_resource(resource);
  fluent::Args args;
  args.set("n", fluent::Number{1, 0});
  args.set("s", std::string("text"));
  std::vector<fluent::Error> errors;
  // Only messages are formatted; other body entries are skipped. A value is formatted without and
  // with the n and s arguments, attributes only with them.
  for (const auto& entry : resource->body) {
    const auto* message = std::get_if<fluent::Message>(&entry);
    if (!message) continue;
    if (message->value) {
      bundle.format_pattern(*message->value, nullptr, errors);
      bundle.format_pattern(*message->value, &args, errors);
    }
    for (const auto& attribute : message->attributes) bundle.format_pattern(attribute.value, &args, errors);
  }
  return 0;
}
