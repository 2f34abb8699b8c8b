# Text engine: arbitrary bytes as text (pasted, typed or read from a document),
# laid out, broken, aligned, hit-tested and selected.
varnel_fuzzer(text_layout SOURCE text_layout_fuzz.cpp DEPS text)
