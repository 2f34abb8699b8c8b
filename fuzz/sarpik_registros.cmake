varnel_fuzzer(sarpik_registros SOURCE "${CMAKE_CURRENT_LIST_DIR}/sarpik_registros.cpp"
  DEPS sarpik_core sarpik_checkpoint)
