// Linked into copies of the program and of a server that leak on purpose: the sanitizer build's
// tests that a test which starts them ends red.
#include <cstdlib>
#include <cstring>

namespace {

// Its only pointer is overwritten; nothing frees it.
void *volatile lastBlock = nullptr;

__attribute__((noinline)) void leakOnPurpose()
{
    lastBlock = std::malloc(4096);
    std::memset(lastBlock, 1, 4096);
    lastBlock = nullptr;
}

[[maybe_unused]] const bool leaked = (leakOnPurpose(), true);

} // namespace
