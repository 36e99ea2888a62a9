# SPDX-License-Identifier: MIT
# The application shell is built into the program with the Qt backend; its test builds the same
# sources on the testing backend.
if(TARGET AppShell_test)
  target_sources(AppShell_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../app/App.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/../app/Program.cpp)
endif()
