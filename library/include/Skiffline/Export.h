// Marks the symbols that the shared library exports; everything else stays hidden.
#pragma once

#define SKIFFLINE_EXPORT __attribute__((visibility("default")))
