// The store of the message list's texts: copies that stay intact across chunks and
// threads, and memory written over after Reuse.

#include "message_text_store.h"

#include <QTest>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds nLength letters that run through a to z from letter nIndex % 26, so MakeText(1, 3) is
// "bcd"; each text can be rebuilt later with the same arguments to compare against what the store
// kept.
std::u16string MakeText(std::size_t nIndex, std::size_t nLength)
{
    std::u16string text(nLength, u'a');
    for (std::size_t i = 0; i < nLength; ++i)
        text[i] = static_cast<char16_t>(u'a' + (nIndex + i) % 26);
    return text;
}

}  // namespace

class TestMessageTextStore : public QObject {
    Q_OBJECT
private slots:
    void keepsCopiesOfEveryLength();
    void reuseWritesOverTheSameMemory();
    void threadsKeepTextsAtOnce();
};

// Every seventh text is kChunkSize / 6 characters long, and the rest run from 0 to 89 characters;
// narrow names of varying length are kept between them.
void TestMessageTextStore::keepsCopiesOfEveryLength()
{
    CMessageTextStore store;
    CMessageTextStore::CWriter writer;
    // Odd byte lengths between wide texts, texts filling several chunks, and texts too
    // long to share a chunk.
    std::vector<std::u16string> texts;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 3000; ++i) {
        texts.push_back(MakeText(i, i % 7 == 0 ? CMessageTextStore::kChunkSize / 6 : i % 90));
        names.push_back(std::string(i % 5, 'n') + std::to_string(i) + ".eml");
    }
    std::vector<std::u16string_view> kept;
    std::vector<std::string_view> keptNames;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Keeping a narrow name right after each wide text leaves the writer at an odd byte
        // offset, so the next wide text must be aligned again.
        kept.push_back(store.Keep(writer, texts[i]));
        keptNames.push_back(store.Keep(writer, names[i]));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        QVERIFY(kept[i] == texts[i]);
        // The copy lies apart from its source; an empty text is exempt because an empty view may
        // point anywhere.
        QVERIFY(kept[i].data() != texts[i].data() || texts[i].empty());
        QCOMPARE(reinterpret_cast<std::uintptr_t>(kept[i].data()) % alignof(char16_t), std::uintptr_t{0});
        QVERIFY(keptNames[i] == names[i]);
    }
    // An empty input gives back an empty view.
    QVERIFY(store.Keep(writer, std::u16string_view()).empty());
}

void TestMessageTextStore::reuseWritesOverTheSameMemory()
{
    CMessageTextStore store;
    CMessageTextStore::CWriter writer;
    // The first text kept marks the start of the store's first chunk, which the test later
    // compares against.
    const std::u16string_view first = store.Keep(writer, u"first listing");
    for (std::size_t i = 0; i < 5000; ++i)
        (void)store.Keep(writer, MakeText(i, 40));
    // A text as long as a whole chunk cannot share one and must still come back whole.
    const std::u16string_view longText = store.Keep(writer, MakeText(1, CMessageTextStore::kChunkSize));
    QVERIFY(longText == MakeText(1, CMessageTextStore::kChunkSize));

    store.Reuse();
    // The writer is reset along with the store, so it holds no place in the memory that Reuse
    // hands out again.
    writer = {};
    const std::u16string_view second = store.Keep(writer, u"second listing");
    // The same address shows that Reuse writes over the old memory rather than allocating new
    // memory.
    QCOMPARE(second.data(), first.data());
    QVERIFY(second == u"second listing");
    std::vector<std::u16string_view> kept;
    for (std::size_t i = 0; i < 5000; ++i)
        kept.push_back(store.Keep(writer, MakeText(i + 7, 40)));
    for (std::size_t i = 0; i < kept.size(); ++i)
        QVERIFY(kept[i] == MakeText(i + 7, 40));
}

void TestMessageTextStore::threadsKeepTextsAtOnce()
{
    CMessageTextStore store;
    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kTexts = 20000;
    std::vector<std::vector<std::u16string_view>> kept(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own writer while all of them share one store.
            CMessageTextStore::CWriter writer;
            for (std::size_t i = 0; i < kTexts; ++i)
                kept[t].push_back(store.Keep(writer, MakeText(t * kTexts + i, 1 + i % 60)));
        });
    for (std::thread& thread : threads)
        thread.join();
    // All texts are checked only after every join, so one thread overwriting another's text would
    // show here.
    for (std::size_t t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < kTexts; ++i)
            QVERIFY(kept[t][i] == MakeText(t * kTexts + i, 1 + i % 60));
}

QTEST_GUILESS_MAIN(TestMessageTextStore)
#include "message_text_store_test.moc"
