// Publishing over MQTT: the broker address as the operator writes it, topic-safe ids, the
// JSON of a live batch, and the client against a real broker that restarts or never
// answers.

#include "monitor/publish.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <limits>

#include "foundation/events.h"
#include "support/mqtt_broker.h"
#include "support/seams.h"
#include "support/temp_dir.h"

namespace ovn::test {
namespace {

TEST(PublishUrl, TheBrokerAddressIsReadOrRefusedInTheOperatorsWords) {
  struct Case {
    const char* url;
    const char* error;  // "" accepted
    bool tls;
    const char* user;
    const char* host;
    int port;
    const char* prefix;
  } cases[] = {
      {"mqtt://127.0.0.1:1884/ovn", "", false, "", "127.0.0.1", 1884, "ovn"},
      {"mqtt://lab-broker/plant/line 3/", "", false, "", "lab-broker", 1883, "plant/line 3"},
      {"mqtts://stand7@broker.example:8884/ovn", "", true, "stand7", "broker.example", 8884, "ovn"},
      {"mqtts://broker/ovn", "", true, "", "broker", 8883, "ovn"},
      {"http://broker/ovn", "\"http://broker/ovn\" is no broker address", false, "", "", 0, ""},
      {"mqtt://broker", "names no topic prefix", false, "", "", 0, ""},
      {"mqtt://broker:0/ovn", "\"0\" is no port number (1 to 65535)", false, "", "", 0, ""},
      {"mqtt://broker:http/ovn", "\"http\" is no port number", false, "", "", 0, ""},
      {"mqtt://me:secret@broker/ovn", "a password is never given on the command line", false, "",
       "", 0, ""},
      {"mqtt:///ovn", "names no broker host", false, "", "", 0, ""},
      {"mqtt://broker/ovn/#", "may not hold + or #", false, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    PublishTarget t;
    t.ca_file = "ca.pem";
    const std::string error = publish_parse_url(c.url, t);
    if (*c.error != '\0') {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_TRUE(t.host.empty()) << "a refused address changes nothing";
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(t.tls, c.tls);
    EXPECT_EQ(t.user, c.user);
    EXPECT_EQ(t.host, c.host);
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.prefix, c.prefix);
    EXPECT_EQ(t.ca_file, "ca.pem");
  }
}

TEST(PublishJson, IdsTextsAndBatchesComeOutAsTheHistorianReadsThem) {
  EXPECT_EQ(publish_topic_id("SIM0001"), "SIM0001");
  EXPECT_EQ(publish_topic_id("ZQVD52002V(2-3 lbf-in)/#+"), "ZQVD52002V_2-3_lbf-in____");
  EXPECT_EQ(publish_topic_id(""), "unknown");
  EXPECT_EQ(json_string("a\"b\\c\r\n\x01\xB0"), "\"a\\\"b\\\\c\\r\\n\\u0001\xC2\xB0\"");
  EXPECT_EQ(json_number(std::numeric_limits<double>::infinity()), "null");
  LiveBatch b;
  b.start = "2026-11-25T12:00:00.000+00:00";
  b.t = {0, 0.004};
  b.ch[0] = {1.5, -2};
  b.ch[1] = {3000, 3001};
  EXPECT_EQ(publish_live_json(b, 2, {"lbf-in", "RPM", "Hp"}),
            "{\"start\":\"2026-11-25T12:00:00.000+00:00\",\"units\":[\"lbf-in\",\"RPM\"],"
            "\"t\":[0,0.004],\"ch1\":[1.5,-2],\"ch2\":[3000,3001]}");
}

class PublisherTest : public SeamsTest {
 protected:
  // One sample every 4 ms of the virtual clock.
  void samples(Publisher& p, int n) {
    for (int i = 0; i < n; ++i) {
      seams.clock.advance(4);
      p.sample(i * 0.004, {1.0 * i, 2, 3}, 3, {"lbf-in", "RPM", "Hp"});
    }
  }
};

TEST_F(PublisherTest, AfterTheBrokerRestartsTheClientComesBackAndSaysItIsOnline) {
  if (mosquitto_broker_path() == nullptr) GTEST_SKIP() << "no mosquitto broker here";
  MqttBroker broker;
  PublishTarget target;
  ASSERT_EQ(publish_parse_url("mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/lab", target),
            "");
  Publisher p(target, "S/1");
  ASSERT_EQ(p.start(), "");
  p.open_session("{\"family\":\"KST\"}");
  ASSERT_TRUE(eventually([&] { return p.connected(); }));
  samples(p, 200);
  ASSERT_TRUE(eventually([&] { return p.batches() >= 3; }));  // 200 ms each

  broker.stop();
  ASSERT_TRUE(eventually([&] { return !p.connected(); }));
  samples(p, 100);  // held in the queue while the broker is away
  ASSERT_TRUE(broker.start());
  MqttListener listener(broker.port(), "lab/S_1/#");
  ASSERT_TRUE(eventually([&] { return p.connected(); }, 10000));
  ASSERT_TRUE(eventually([&] { return listener.on("session").size() == 1; }));
  EXPECT_EQ(listener.on("status").at(0).payload, "online");
  samples(p, 100);
  EXPECT_TRUE(eventually([&] { return !listener.on("live").empty(); }));
  EXPECT_EQ(p.dropped(), 0);
}

TEST_F(PublisherTest, ABrokerThatNeverAnswersCostsTheLoopNothingAndTheOldestBatchesGiveWay) {
  // A port that takes the connection and never says a word.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  PublishTarget target;
  ASSERT_EQ(
      publish_parse_url("mqtt://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/lab", target),
      "");
  {
    Publisher p(target, "S1");
    ASSERT_EQ(p.start(), "");
    p.open_session("{}");
    samples(p, 100 * 1000);  // 1000 batches: 20 times what the queue holds
    EXPECT_FALSE(p.connected());
    EXPECT_EQ(p.batches(), 0);
    EXPECT_GE(p.dropped(), 1000 - static_cast<int64_t>(Publisher::kMaxQueued));
  }  // and the end does not wait for it
  ::close(fd);
}

TEST_F(PublisherTest, ATlsBrokerIsReachedWithItsAuthorityAndRefusedWithoutIt) {
  if (mosquitto_broker_path() == nullptr) GTEST_SKIP() << "no mosquitto broker here";
  TempDir certificates;
  ASSERT_TRUE(make_test_certificates(certificates.path())) << "the openssl tool";
  MqttBroker broker(certificates.path());
  const std::string url = "mqtts://127.0.0.1:" + std::to_string(broker.port()) + "/lab";
  PublishTarget trusting;
  trusting.ca_file = certificates.path() + "/ca.crt";
  ASSERT_EQ(publish_parse_url(url, trusting), "");
  Publisher p(trusting, "S1");
  ASSERT_EQ(p.start(), "");
  p.open_session("{}");
  samples(p, 100);
  EXPECT_TRUE(eventually([&] { return p.batches() >= 1; }));

  PublishTarget stranger;  // the system's authorities do not know this broker
  ASSERT_EQ(publish_parse_url(url, stranger), "");
  Publisher q(stranger, "S2");
  ASSERT_EQ(q.start(), "");
  samples(q, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(q.connected());
  EXPECT_EQ(q.batches(), 0);
}

}  // namespace
}  // namespace ovn::test
