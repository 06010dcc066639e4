/*
 * Stores port writes in order and answers reads from a map, with the platform holding the backend
 * and the scope object a plain pointer to it.
 */
#include "support/fake_backend.h"

#include <memory>

namespace testsupport {

uint32_t FakeBackend::PortIn(uint16_t port, int width) {
  auto it = reads.find(port);
  uint32_t v = it == reads.end() ? 0xFFFFFFFF : it->second;
  // Width 4 is handled apart because shifting a 32-bit value by 32 is undefined.
  return width == 4 ? v : v & ((1u << (8 * width)) - 1);
}

void FakeBackend::PortOut(uint16_t port, int width, uint32_t value) { writes.push_back({port, width, value}); }

ScopedFakeBackend::ScopedFakeBackend() {
  auto fake = std::make_unique<FakeBackend>();
  fake_ = fake.get();
  PlatformAttachBackend(std::move(fake));
}

ScopedFakeBackend::~ScopedFakeBackend() { PlatformDetach(); }

}  // namespace testsupport
