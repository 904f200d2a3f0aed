// One include, named by the build: the layering test compiles this file with
// the include paths of the code a rule is about.
#include TAVO_PROBE_HEADER
