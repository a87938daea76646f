# The README's quick start (the first ```cpp block) must be SOURCE verbatim.
file(READ ${README} readme)
file(READ ${SOURCE} source)
string(FIND "${readme}" "```cpp\n${source}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md's quick start differs from ${SOURCE}")
endif()
