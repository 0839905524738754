#include "src/lib/invoke_handler.hpp"

namespace pexo::shell {

bool invoke_handler(fw::Invoke& call) {
  (void)call;
  return false;
}

}  // namespace pexo::shell
