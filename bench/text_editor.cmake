# One key in a Rust file of 1,000 to 100,000 lines with the visible rows highlighted: the parsed
# route against the table-driven tokenizer on the same text.
varnel_bench(text_editor SOURCES "${CMAKE_CURRENT_LIST_DIR}/text_editor_bench.cpp"
  DEPS brisole_widget_text_editor brisole_widget_text_editor_highlight)
