// The body's sinks, sources and line-end filters at the sizes libcurl really uses: deliveries
// of one byte, a CR that ends a delivery, a sink that refuses and gets the same bytes again,
// a buffer of room 1, and a local file that shrank.
#include "OpenTempFile.h"

#include "inet/ErrorCodes.h"
#include "inet/body/CrLfToLf.h"
#include "inet/body/LfToCrLf.h"
#include "inet/body/ReceiveBuffer.h"
#include "inet/body/SendQueue.h"
#include "inet/body/WholeBody.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Skiffline::inet;
using SkifflineTest::OpenTempFile;

// A sink that keeps what it takes, and when told refuses each delivery the first time it is
// offered (as a full buffer does), taking it when it comes again.
class RefusingSink final : public Sink {
public:
    explicit RefusingSink(bool refuseFirst) : m_refuseFirst(refuseFirst) {}
    Take take(const char* data, std::size_t size) override
    {
        if (m_refuseFirst && !m_refusedLast) {
            m_refusedLast = true;
            return Take::Full;
        }
        m_refusedLast = false;
        bytes.append(data, size);
        return Take::All;
    }
    // As the receive buffer: the body's last bytes cannot wait for room.
    Take takeLast(const char* data, std::size_t size) override
    {
        bytes.append(data, size);
        return Take::All;
    }
    std::string bytes;

private:
    bool m_refuseFirst;
    bool m_refusedLast = false;
};

// Offers one delivery until it is taken, as the transfer does after a pause (bounded).
void deliver(Sink& sink, const std::string& bytes)
{
    for (int i = 0; i < 3; ++i)
        if (sink.take(bytes.data(), bytes.size()) == Sink::Take::All)
            return;
    ADD_FAILURE() << "the delivery was never taken";
}

// Every way to cut text into deliveries that the table checks: one byte each, and every cut
// into two.
std::vector<std::vector<std::string>> deliveriesOf(const std::string& text)
{
    std::vector<std::vector<std::string>> ways;
    std::vector<std::string> bytes;
    for (const char c : text)
        bytes.emplace_back(1, c);
    ways.push_back(bytes);
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        ways.push_back({text.substr(0, cut), text.substr(cut)});
    return ways;
}

struct LineEndRow {
    std::string text;
    std::string converted;
};

void PrintTo(const LineEndRow& row, std::ostream* out)
{
    *out << testing::PrintToString(row.text);
}

// A test's name for a text: its CRs and LFs spelt out, other bytes as they are.
std::string nameOf(const std::string& text, std::size_t index)
{
    std::string name = "t" + std::to_string(index) + "_";
    for (const char c : text.substr(0, 12)) {
        if (c == '\r' || c == '\n')
            name += c == '\r' ? "Cr" : "Lf";
        else
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

const auto kRowName = [](const auto& info) { return nameOf(info.param.text, info.index); };

// --- CR LF to LF ------------------------------------------------------------------------------

class CrLfToLfTest : public ::testing::TestWithParam<LineEndRow> {};

TEST_P(CrLfToLfTest, SameWhateverTheDeliveriesAndRefusals)
{
    const LineEndRow& row = GetParam();
    for (const bool refuse : {false, true})
        for (const auto& deliveries : deliveriesOf(row.text)) {
            RefusingSink next(refuse);
            CrLfToLf filter(next);
            for (const auto& delivery : deliveries)
                deliver(filter, delivery);
            EXPECT_TRUE(filter.finish());
            EXPECT_EQ(next.bytes, row.converted)
                << "in " << deliveries.size() << " deliveries, refused first: " << refuse;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CrLfToLfTest,
    ::testing::Values(LineEndRow{"", ""}, LineEndRow{"a\r\nb\r\n", "a\nb\n"},
                      LineEndRow{"\r\n\r\n", "\n\n"}, LineEndRow{"a\rb", "a\rb"},
                      LineEndRow{"a\r", "a\r"}, LineEndRow{"\r", "\r"},
                      LineEndRow{"\r\r\n", "\r\n"}, LineEndRow{"\n\r", "\n\r"},
                      LineEndRow{"\r\r\r", "\r\r\r"}, LineEndRow{"x\r\n\ry\r\r\nz", "x\n\ry\r\nz"}),
    kRowName);

// The receive buffer takes a delivery whole however far it overfills, so a body that ended
// with a CR while the buffer was over its limit keeps that CR.
TEST(CrLfToLf, CrThatEndsTheBodyIntoAFullBufferIsKept)
{
    ReceiveBuffer buffer;
    CrLfToLf filter(buffer);
    const std::string last = std::string(ReceiveBuffer::kLimit, 'x') + "\r";
    ASSERT_EQ(filter.take(last.data(), last.size()), Sink::Take::All);
    ASSERT_TRUE(buffer.full());
    EXPECT_TRUE(filter.finish());
    std::string got(buffer.buffered(), '\0');
    got.resize(buffer.read(got.data(), got.size()));
    ASSERT_EQ(got.size(), last.size());
    EXPECT_EQ(got.back(), '\r');
}

// --- LF to CR LF ------------------------------------------------------------------------------

// Drains a source with rooms that go round the given sizes; each give fills no more than its
// room and gives something until the end. The deliveries, one per give.
std::vector<std::string> drain(Source& source, const std::vector<std::size_t>& rooms)
{
    std::vector<std::string> given;
    for (std::size_t i = 0; i < 100000; ++i) {
        const std::size_t room = rooms[i % rooms.size()];
        std::string buffer(room + 1, '#');
        const auto out = source.give(buffer.data(), room);
        if (out.state == Source::Given::State::End)
            return given;
        if (out.state != Source::Given::State::Bytes) {
            ADD_FAILURE() << "the source stopped short of its end";
            return given;
        }
        EXPECT_GE(out.size, 1u);
        EXPECT_LE(out.size, room);
        EXPECT_EQ(buffer[room], '#') << "past the room";
        given.push_back(buffer.substr(0, out.size));
    }
    ADD_FAILURE() << "the source never ended";
    return given;
}

std::string joined(const std::vector<std::string>& pieces)
{
    std::string all;
    for (const auto& piece : pieces)
        all += piece;
    return all;
}

const std::vector<std::vector<std::size_t>> kRooms = {{1}, {2}, {3}, {65536}, {1, 2, 3, 5}};

class LfToCrLfTest : public ::testing::TestWithParam<LineEndRow> {};

// The text pushed in pieces (a CR and its LF in two pushes, a byte a push), taken with a
// room of 1, 2, 3 and more: each give within its room, the text the same.
TEST_P(LfToCrLfTest, SameWhateverThePushes)
{
    const LineEndRow& row = GetParam();
    for (const auto& pieces : deliveriesOf(row.text))
        for (const auto& rooms : kRooms) {
            SendQueue queue;
            LfToCrLf filter(queue);
            std::string out;
            for (const auto& piece : pieces) {
                queue.push(piece.data(), piece.size());
                // What the filter gives of it, up to the end of what is pushed.
                for (int i = 0; i < 100; ++i) {
                    std::string buffer(rooms[i % rooms.size()], '#');
                    const auto given = filter.give(buffer.data(), buffer.size());
                    if (given.state != Source::Given::State::Bytes)
                        break;
                    out.append(buffer, 0, given.size);
                }
            }
            queue.complete();
            out += joined(drain(filter, rooms));
            EXPECT_EQ(out, row.converted) << pieces.size() << " pushes, room " << rooms[0];
            EXPECT_TRUE(filter.ended());
        }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LfToCrLfTest,
    ::testing::Values(LineEndRow{"", ""}, LineEndRow{"\n", "\r\n"},
                      LineEndRow{"a\nb\n", "a\r\nb\r\n"}, LineEndRow{"\n\n\n", "\r\n\r\n\r\n"},
                      LineEndRow{"a\r\nb", "a\r\nb"}, LineEndRow{"\r", "\r"},
                      LineEndRow{"\r\r\n\n", "\r\r\n\r\n"}, LineEndRow{"\n\r", "\r\n\r"}),
    kRowName);

// --- both ways ----------------------------------------------------------------------------------

class RoundTripTest : public ::testing::TestWithParam<std::string> {};

// A text with LF line ends goes out through LfToCrLf and comes back through CrLfToLf as it
// was, each give of the one a delivery to the other.
TEST_P(RoundTripTest, LfTextComesBackAsItWas)
{
    for (const auto& rooms : kRooms) {
        WholeBody body(GetParam());
        LfToCrLf out(body);
        RefusingSink received(false);
        CrLfToLf in(received);
        for (const auto& delivery : drain(out, rooms))
            deliver(in, delivery);
        EXPECT_TRUE(in.finish());
        EXPECT_EQ(received.bytes, GetParam()) << "room " << rooms[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, RoundTripTest,
                         ::testing::Values("", "\n", "\n\n", "line one\nline two\n", "\r",
                                           "a\rb\n", "\n\r", "\r\r",
                                           std::string(5000, '\n'), "no line end"),
                         [](const auto& info) { return nameOf(info.param, info.index); });

// --- the send queue -----------------------------------------------------------------------------

// Bytes pushed, then a range of a real file, then bytes again, each drained before the next
// (as the transfer does): they come in that order at any room.
TEST(SendQueue, PushAndPushFromComeInOrder)
{
    const std::string file = "0123456789abcdefghij";
    for (const auto& rooms : kRooms) {
        OpenTempFile local(file);
        SendQueue queue;
        queue.expect(4 + 15 + 4);
        std::string out;
        const auto take = [&] {
            for (int i = 0; i < 100 && !queue.drained(); ++i) {
                std::string buffer(rooms[i % rooms.size()], '#');
                const auto given = queue.give(buffer.data(), buffer.size());
                ASSERT_EQ(given.state, Source::Given::State::Bytes);
                out.append(buffer, 0, given.size);
            }
        };
        queue.push("head", 4);
        take();
        queue.pushFrom(local.fd(), 10);
        queue.pushFrom(local.fd(), 5);
        EXPECT_EQ(queue.queuedFile(), 15u);
        take();
        queue.push("tail", 4);
        EXPECT_TRUE(queue.lastQueued());
        EXPECT_FALSE(queue.ended());
        take();
        EXPECT_EQ(out, "head" + file.substr(0, 15) + "tail") << "room " << rooms[0];
        EXPECT_TRUE(queue.ended());
        char spare[4];
        EXPECT_EQ(queue.give(spare, sizeof spare).state, Source::Given::State::End);
    }
}

// A file that shrank after its length was taken: the body stops with 38 where the file ends,
// whatever the room it was read with.
TEST(SendQueue, FileThatShrankStopsWith38)
{
    for (const auto& rooms : kRooms) {
        OpenTempFile local("short");
        SendQueue queue;
        queue.pushFrom(local.fd(), 9);
        Source::Given given{Source::Given::State::Bytes};
        std::size_t total = 0;
        for (int i = 0; i < 20 && given.state == Source::Given::State::Bytes; ++i) {
            char buffer[65536];
            given = queue.give(buffer, rooms[i % rooms.size()]);
            if (given.state == Source::Given::State::Bytes)
                total += given.size;
        }
        EXPECT_EQ(given.state, Source::Given::State::Stop) << "room " << rooms[0];
        EXPECT_EQ(queue.error(), kEndOfFile);
        EXPECT_LE(total, 5u);
    }
}

} // namespace
