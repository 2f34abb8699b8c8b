# Typing at the end of a 100,000-line file with the visible rows highlighted, against a one-line text.
varnel_bench(text_editor SOURCES "${CMAKE_CURRENT_LIST_DIR}/text_editor_bench.cpp" DEPS brisole_widget_text_editor)
