// Command stacks: newest-first order on both lists, the pumps over a real
// loopback connection, ownership of queued texts and blocks, and the
// converting getters of the current command.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_network.h"
#include "qx_networkstack.h"
#include "qx_sys.h"
#include "qx_systhread.h"
#include "qx_test_net.h"

namespace {

using clock_ = std::chrono::steady_clock;

class qx_networkstack_threads : public testing::Test {
 protected:
  void SetUp() override {
    qx_sys_setdebugmode(0);
    qx_lowmem_init(16 << 20);
    qx_network_install();
  }
  void TearDown() override {
    qx_network_uninstall();
    qx_mem_uninstall();
    EXPECT_EQ(qx_lowmem_getnumblock(), 0);
    qx_lowmem_reset();
  }
};

using qx_networkstack_f = qx_networkstack_threads;

// A stack record with no connection: enough for the current command.
qx_tnetworkstack* bare() {
  static qx_tnetworkstack s;
  std::memset(&s, 0, sizeof s);
  return &s;
}

}  // namespace

TEST_F(qx_networkstack_f, getters_convert_and_indexes_outside_are_ignored) {
  qx_tnetworkstack* s = bare();
  qx_network_stacksetcommandfloat(s, 0, 2.75f);
  qx_network_stacksetcommandint(s, 1, 3);
  qx_network_stacksetcommandfloat(s, 2, -7.9f);
  qx_network_stacksetcommandstring(s, 3, "text");
  qx_network_stacksetcommandint(s, 32, 1);
  qx_network_stacksetcommandint(s, -1, 1);
  EXPECT_EQ(qx_network_stackgetcommandint(s, 0), 2);
  EXPECT_EQ(qx_network_stackgetcommandfloat(s, 1), 3.0f);
  EXPECT_EQ(qx_network_stackgetcommandint(s, 2), -7);
  EXPECT_EQ(qx_network_stackgetcommandfloat(s, 0), 2.75f);
  EXPECT_STREQ(qx_network_stackgetcommandstring(s, 3), "text");
  EXPECT_EQ(qx_network_stackgetcommandstring(s, 1), nullptr);
  EXPECT_EQ(qx_network_stackgetcommandint(s, 32), 0);
  void* data = s;
  int32_t size = 9;
  qx_network_stackgetcommandbuffer(s, 40, &data, &size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);
  // Setting a slot again frees what it held; reading with nothing received clears.
  qx_network_stacksetcommandstring(s, 3, "other");
  qx_network_stacksetcommandbuffer(s, 4, "abc", 3);
  qx_network_stacksetcommandbuffer(s, 4, "abcdef", 6);
  qx_network_stackreadcommand(s);
  for (int32_t i = 0; i < QX_NETWORK_NBSLOT; ++i) EXPECT_EQ(s->slots[i].kind, QX_NETWORK_EMPTY);
  EXPECT_EQ(qx_network_stackread(nullptr), 3);
  EXPECT_EQ(qx_network_stackwrite(nullptr), 3);
  EXPECT_EQ(qx_network_stackgetnbcommandtoread(nullptr), 0);
}

TEST_F(qx_networkstack_threads, commands_travel_newest_first) {
  const int32_t port = qx_test_freeport(SOCK_STREAM);
  const std::string text = "127.0.0.1," + std::to_string(port) + ",tcp";
  qx_tnetworkstack* server = nullptr;
  std::thread t([&] { server = qx_network_stackserverconnect(text.c_str()); });
  qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_STREAM); }, 5000);
  qx_tnetworkstack* client = qx_network_stackclientconnect(text.c_str());
  t.join();
  ASSERT_NE(server, nullptr);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(qx_network_stackgetconnect(client)->connection != nullptr, true);
  // An empty send list: nothing to do.
  EXPECT_EQ(qx_network_stackwrite(client), 1);
  // Three commands; the current one is changed after each is queued, which
  // must not touch the queued copy.
  for (int32_t i = 1; i <= 3; ++i) {
    qx_network_stacksetcommandtype(client, 100 + i);
    qx_network_stacksetcommandid(client, i);
    qx_network_stacksetcommandtransferttype(client, 7);
    std::string label = "command " + std::to_string(i);
    qx_network_stacksetcommandstring(client, 0, label.c_str());
    std::string block(20000 * i, static_cast<char>('a' + i));
    qx_network_stacksetcommandbuffer(client, 1, block.data(), static_cast<int32_t>(block.size()));
    qx_network_stackwritecommand(client);
    qx_network_stacksetcommandstring(client, 0, "changed");
    qx_network_stacksetcommandbuffer(client, 1, "x", 1);
  }
  EXPECT_EQ(qx_network_stackgetnbcommandtowrite(client), 3);
  // Pump both ends until all three have arrived. Each pump runs manage, so a
  // command the other pump completed must still reach the list.
  bool done = qx_test_waitfor([&] {
    qx_network_stackwrite(client);
    qx_network_stackread(server);
    return qx_network_stackgetnbcommandtoread(server) == 3;
  });
  ASSERT_TRUE(done);
  EXPECT_EQ(qx_network_stackgetnbcommandtowrite(client), 0);
  // Sent 3, 2, 1; received into a stack, so read back 1, 2, 3.
  for (int32_t i = 1; i <= 3; ++i) {
    qx_network_stackreadcommand(server);
    EXPECT_EQ(qx_network_stackgetcommandtype(server), 100 + i);
    EXPECT_EQ(qx_network_stackgetcommandid(server), i);
    EXPECT_EQ(qx_network_stackgetcommandtransferttype(server), 0);  // not sent
    EXPECT_EQ(std::string(qx_network_stackgetcommandstring(server, 0)), "command " + std::to_string(i));
    void* data = nullptr;
    int32_t size = 0;
    qx_network_stackgetcommandbuffer(server, 1, &data, &size);
    ASSERT_EQ(size, 20000 * i);
    EXPECT_EQ(static_cast<char*>(data)[size - 1], static_cast<char>('a' + i));
  }
  EXPECT_EQ(qx_network_stackgetnbcommandtoread(server), 0);
  // Queued commands still waiting are freed with the stack.
  qx_network_stackwritecommand(client);
  qx_network_stackwritecommand(client);
  qx_network_stackdisconnect(client);
  qx_network_stackdisconnect(server);
}

// The receive completes during manage calls of other pumps (here: the
// sender's stack and a plain manage, as another stack's pump would run), so
// its completed state has passed before the receiving stack pumps again: the
// command must still reach the received list, and a send started by the
// receiving stack must not discard it.
TEST_F(qx_networkstack_threads, a_command_completed_by_other_pumps_is_filed) {
  const int32_t port = qx_test_freeport(SOCK_STREAM);
  const std::string text = "127.0.0.1," + std::to_string(port) + ",tcp";
  qx_tnetworkstack* server = nullptr;
  std::thread t([&] { server = qx_network_stackserverconnect(text.c_str()); });
  qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_STREAM); }, 5000);
  qx_tnetworkstack* client = qx_network_stackclientconnect(text.c_str());
  t.join();
  ASSERT_NE(server, nullptr);
  ASSERT_NE(client, nullptr);
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "filed by the send pump" : "filed by the receive pump");
    qx_network_stacksetcommandtype(client, 40 + round);
    qx_network_stacksetcommandstring(client, 0, "kept");
    qx_network_stackwritecommand(client);
    EXPECT_EQ(qx_network_stackread(server), 2);
    qx_tnetwork* n = qx_network_stackgetconnect(server);
    bool seen = false;
    ASSERT_TRUE(qx_test_waitfor([&] {
      qx_network_stackwrite(client);
      seen |= n->state == QX_NETWORK_RECEIVED;
      return seen && n->state == QX_NETWORK_IDLE;
    }));
    if (round == 0) {
      EXPECT_EQ(qx_network_stackread(server), 1);
    } else {
      // The server queues a reply and pumps its send first.
      qx_network_stacksetcommandtype(server, 99);
      qx_network_stackwritecommand(server);
      EXPECT_EQ(qx_network_stackwrite(server), 2);
      EXPECT_EQ(qx_network_getcommandstate(n), QX_NETWORK_SENDING);
    }
    ASSERT_EQ(qx_network_stackgetnbcommandtoread(server), 1);
    qx_network_stackreadcommand(server);
    EXPECT_EQ(qx_network_stackgetcommandtype(server), 40 + round);
    ASSERT_NE(qx_network_stackgetcommandstring(server, 0), nullptr);
    EXPECT_STREQ(qx_network_stackgetcommandstring(server, 0), "kept");
  }
  qx_network_stackdisconnect(client);
  qx_network_stackdisconnect(server);
}
