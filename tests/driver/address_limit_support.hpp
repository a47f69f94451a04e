// The fixture of the tables of deck runs under an address-space limit (ulimit
// -v, as a batch system sets it): each row's deck in a folder of its own,
// and a run there under a limit, killed when it has not ended within a
// generous bound (a hung BLAS never ends).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "driver/child_run_support.hpp"

namespace flowfe::testing {

// A run under an address-space limit of `bytes`, killed when it has not
// ended within a generous bound: a stopped run takes seconds.
inline ChildOptions under_address_limit(rlim_t bytes) {
  ChildOptions o;
  o.answers = "deck.dat\n\n\n\n\n\n";
  o.address_space = bytes;
  o.while_running = [](pid_t pid, const std::filesystem::path&) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      siginfo_t info{};
      const int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if (rc != 0 || info.si_pid != 0 || std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);  // no effect on a child that has ended
  };
  return o;
}

// A table whose rows (a `name` and a `deck` writer) run under address-space
// limits: the row's deck, written into folder() before the test.  Under
// AddressSanitizer the rows are skipped: the sanitizer maps terabytes of
// shadow memory at start-up, so no limit of this size lets its build start.
template <class Row>
class AddressLimitTable : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits and AddressSanitizer exclude each other";
#else
    const std::string deck = this->GetParam().deck();
    ASSERT_FALSE(deck.empty());
    folder_.emplace(deck);
#endif
  }
  const DeckFolder& folder() const { return *folder_; }
  // A run of the row's deck under an address-space limit of `bytes`.
  ChildRun run_under(rlim_t bytes) const { return folder_->run(under_address_limit(bytes)); }

 private:
  std::optional<DeckFolder> folder_;
};

}  // namespace flowfe::testing
