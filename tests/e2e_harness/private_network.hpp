// A loopback network of the test's own, so that the development origin's port
// is free whatever else runs on the machine (other tests, a developer's server).
#pragma once

namespace pexo::e2e {

// Moves this process (and what it starts from now on) into a network namespace
// of its own with the loopback interface up. Once per process; later calls
// return the first one's result. False where the system does not allow it:
// the test then shares the machine's loopback.
bool use_private_network();

}  // namespace pexo::e2e
