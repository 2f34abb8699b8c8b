# One keystroke in a 10,000-line Rust file, then the visible rows highlighted: the syntax tree
# edited and parsed incrementally, against a parse from scratch in the same run.
varnel_bench(highlight_parsed SOURCES "${CMAKE_CURRENT_LIST_DIR}/highlight_parsed_bench.cpp"
  DEPS brisole_widget_text_editor brisole_widget_text_editor_highlight)
