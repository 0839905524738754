// The program's entry: everything happens in run(), which never returns.
#include "src/lib/run.hpp"

int main(int argc, char** argv) {
  pexo::shell::run(argc, argv);
}
