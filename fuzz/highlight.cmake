varnel_fuzzer(highlight SOURCE "${CMAKE_CURRENT_LIST_DIR}/highlight_fuzz.cpp" DEPS brisole_widget_text_editor_highlight)
