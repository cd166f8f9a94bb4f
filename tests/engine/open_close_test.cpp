// Opening documents (and refusing what is none), closing with and without saving.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "engine/builtin_engine.h"
#include "engine/docx_fixture.h"
#include "engine/package/safe_replace.h"
#include "fakes/compound_file_bytes.h"

namespace inkveil::testing {

using inkveil::engine::MakeBuiltinEngineFactory;

namespace {

namespace fs = std::filesystem;

// Writes v least significant byte first, the byte order of zip fields. Put32(b, 10, 0x3E6D7A41)
// stores 41 7A 6D 3E at offsets 10 to 13. The string must already reach at + 4, because bytes are
// overwritten and not appended.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// Reads a little-endian number of one to four bytes, starting from its last byte: for 50 4B the
// loop first takes 0x4B, then shifts it up and adds 0x50, giving 0x4B50.
std::uint32_t Get(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    // The cast to unsigned char below matters where char is signed: a byte such as 0xF0 would
    // otherwise extend to 0xFFFFFFF0 and overwrite the higher bytes already gathered.
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Where an entry's records stand in the archive's bytes.
struct ZipRecord {
    std::string Name;
    std::size_t Central = 0;  // its central directory record
    std::size_t Local = 0;    // its local header
};

// Walks the central directory, found through the end record, and returns the entries in directory
// order. It reads only the classic 16-bit count and 32-bit offsets, not zip64 records, so it suits
// small archives that hold an end record and begin at byte 0.
std::vector<ZipRecord> ZipRecords(const std::string& b) {
    // Searched from the back, since the end record is the last one in the archive and its four
    // signature bytes could also turn up inside entry data.
    const std::size_t end = b.rfind("PK\x05\x06");
    std::vector<ZipRecord> records;
    // Offset 16 of the end record holds where the central directory starts; offset 10, read in the
    // loop condition, holds the total number of entries.
    std::size_t at = Get(b, end + 16, 4);
    for (std::uint32_t i = 0; i < Get(b, end + 10, 2); ++i) {
        const std::size_t nameLength = Get(b, at + 28, 2);
        // In a central record the name follows 46 fixed bytes, and offset 42 gives the position of
        // the entry's local header.
        records.push_back({b.substr(at + 46, nameLength), at, Get(b, at + 42, 4)});
        // A record's length varies: the name, the extra field and the comment follow the fixed
        // part, with their lengths at offsets 28, 30 and 32. Leaving one out would put the next
        // round in the middle of a record.
        at += 46 + nameLength + Get(b, at + 30, 2) + Get(b, at + 32, 2);
    }
    return records;
}

// A valid package changed byte by byte, as a zip writer of its own would have written it.
std::function<void(const std::string&)> EditedDocx(
    std::function<void(std::string&, const std::vector<ZipRecord>&)> edit) {
    // Captures edit by value, because the returned function is stored in a test parameter and runs
    // long after EditedDocx has returned.
    return [edit](const std::string& path) {
        DocxBuilder().Body("<w:p><w:r><w:t>正文</w:t></w:r></w:p>").Write(path);
        std::string bytes = ReadFile(path);
        // The records are worked out before the edit runs, so their offsets hold only while the
        // edit overwrites bytes in place or appends at the end. Inserting or removing bytes would
        // make later offsets wrong.
        edit(bytes, ZipRecords(bytes));
        WriteFile(path, bytes);
    };
}

// A copy: the records are often a temporary.
ZipRecord Named(const std::vector<ZipRecord>& records, const std::string& name) {
    // The name must be among the records: the result of the search is dereferenced without a test
    // for the end.
    return *std::find_if(records.begin(), records.end(),
                         [&](const ZipRecord& r) { return r.Name == name; });
}

// One file that Open must refuse. Make receives a path in a fresh folder and may write a file
// there or leave the path empty, as the "missing" case does.
struct BadInput {
    // Also becomes the test's name once spaces are replaced, so it must be unique and consist of
    // letters, digits and spaces.
    const char* Case;
    std::function<void(const std::string& path)> Make;
    const char* Description;  // a part of the description that tells this case apart
};

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

// Makes the input, expects Open to throw an AutomationError whose text contains the case's own
// fragment, then checks that the input and its folder are as they were. Another exception type is
// not caught here, so googletest reports it as a failure.
TEST_P(BadInputTest, OpenFailsWithItsOwnDescriptionAndWritesNothing) {
    ScratchFolder folder;
    const std::string path = folder.Path("input.docx");
    GetParam().Make(path);
    // Taken before Open, so that the "missing" case can also prove that a failed Open does not
    // create the file.
    const bool exists = fs::exists(path);
    const std::string before = exists ? ReadFile(path) : "";
    auto application = NewApplication();
    try {
        application->Documents()->Open(path, "");
        FAIL() << "opened " << GetParam().Case;
    } catch (const word::AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().Description), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(fs::exists(path), exists);
    if (exists) {
        EXPECT_EQ(ReadFile(path), before);
    }
    // Counts what is in the folder while the application still lives. Any temporary or lock file
    // left beside the input would make the count 2, or 1 in the "missing" case.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()),
                            fs::directory_iterator()),
              exists ? 1 : 0);
}

// Writes a small document to path and returns the bytes that landed there, so that a test can
// later compare the file with them.
std::string ValidDocx(const std::string& path) {
    DocxBuilder().Body("<w:p><w:r><w:t>正文</w:t></w:r></w:p>").Write(path);
    return ReadFile(path);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadInputTest,
    ::testing::Values(
        BadInput{"missing", [](const std::string&) {}, "找不到文件"},
        BadInput{"empty", [](const std::string& p) { WriteFile(p, ""); }, "空的"},
        BadInput{"text", [](const std::string& p) { WriteFile(p, "plain text, no zip"); },
                 "不是 ZIP"},
        BadInput{"truncated",
                 [](const std::string& p) {
                     const std::string whole = ValidDocx(p);
                     // The end record and the central directory stand at the back of a zip, so the
                     // first half alone has lost the index to its entries.
                     WriteFile(p, whole.substr(0, whole.size() / 2));
                 },
                 "损坏或不完整"},
        BadInput{"legacy doc",
                 [](const std::string& p) { WriteFile(p, CompoundFile("WordDocument")); },
                 "97-2003"},
        BadInput{"encrypted",
                 [](const std::string& p) { WriteFile(p, CompoundFile("EncryptionInfo")); },
                 "已加密"},
        // Stream names compare without regard to case.
        BadInput{"legacy doc in capitals",
                 [](const std::string& p) { WriteFile(p, CompoundFile("WORDDOCUMENT")); },
                 "97-2003"},
        BadInput{"encrypted in lower case",
                 [](const std::string& p) { WriteFile(p, CompoundFile("encryptioninfo")); },
                 "已加密"},
        // The archive's own records disagree on what reading an entry relies on.
        BadInput{"local header names another entry",
                 EditedDocx([](std::string& b, const std::vector<ZipRecord>& records) {
                     // The name in a local header starts at offset 30. This header now says
                     // "xord/document.xml" while the directory still says "word/document.xml"; the
                     // length is unchanged.
                     b[Named(records, "word/document.xml").Local + 30] = 'x';
                 }),
                 "名称不同"},
        BadInput{"local header with another checksum",
                 EditedDocx([](std::string& b, const std::vector<ZipRecord>& records) {
                     // Offset 14 is the lowest byte of the local CRC-32. XOR with a value other
                     // than zero changes the byte whatever it was, where a fixed value could by
                     // chance equal the old one.
                     b[Named(records, "word/document.xml").Local + 14] ^= 0x5A;
                 }),
                 "校验值或大小不同"},
        BadInput{"local header with another method",
                 EditedDocx([](std::string& b, const std::vector<ZipRecord>& records) {
                     // Offset 8 holds the compression method and 0 means stored. The case depends
                     // on the fixture having written this part compressed, since only then does
                     // the directory name another method.
                     b[Named(records, "word/document.xml").Local + 8] = 0;
                 }),
                 "压缩方式不同"},
        BadInput{"entries overlapping",
                 EditedDocx([](std::string& b, const std::vector<ZipRecord>& records) {
                     // The first entry claims ten bytes of the next one's header.
                     const ZipRecord& first = records.front();
                     // The compressed size is raised in both places, offset 18 of the local header
                     // and offset 20 of the central record. If only one changed, the two would
                     // disagree and the case would meet the size check instead of the overlap.
                     Put32(b, first.Local + 18, Get(b, first.Local + 18, 4) + 10);
                     Put32(b, first.Central + 20, Get(b, first.Central + 20, 4) + 10);
                 }),
                 "重叠"},
        BadInput{"two entries of one name",
                 [](const std::string& p) {
                     // The two names have the same length, so one can be turned into the other by
                     // a single byte without moving any offset.
                     WriteZip(p, {{"[Content_Types].xml", "<Types/>"}, {"a1.xml", "<a/>"},
                                  {"a2.xml", "<b/>"}});
                     std::string b = ReadFile(p);
                     for (const ZipRecord& r : ZipRecords(b)) {
                         if (r.Name == "a2.xml") {
                             // The second character of the name is at 30 + 1 in the local header
                             // and 46 + 1 in the central record. Both must change, or the entry
                             // would be refused for names that differ.
                             b[r.Local + 31] = '1';
                             b[r.Central + 47] = '1';
                         }
                     }
                     WriteFile(p, b);
                 },
                 "出现了两次"},
        BadInput{"central directory beyond the end",
                 EditedDocx([](std::string& b, const std::vector<ZipRecord>&) {
                     const std::size_t end = b.rfind("PK\x05\x06");
                     // The directory no longer fits before the end record. If it starts at 1000
                     // and is 200 bytes long, the end record is at 1200; with the offset 1001 the
                     // directory would end at 1201, one byte inside that record.
                     Put32(b, end + 16, Get(b, end + 16, 4) + 1);
                 }),
                 "损坏或不完整"},
        BadInput{"other compound file",
                 [](const std::string& p) { WriteFile(p, CompoundFile("Workbook")); },
                 "不是 Word 文档"},
        BadInput{"zip without content types",
                 [](const std::string& p) {
                     WriteZip(p, {{"word/document.xml", "<x/>"}});
                 },
                 "[Content_Types].xml"},
        BadInput{"zip without main part",
                 [](const std::string& p) {
                     // The content types part is well formed but lists nothing, and no
                     // relationships exist, so nothing leads to a main part.
                     WriteZip(p, {{"[Content_Types].xml",
                                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/"
                                   "2006/content-types\"/>"}});
                 },
                 "没有 Word 文档主体"},
        BadInput{"corrupt data",
                 [](const std::string& p) {
                     DocxBuilder().Body(std::string(2000, 'x')).Write(p);
                     std::string whole = ReadFile(p);
                     // The entry's bytes as they stand in the archive, used to find where its data
                     // lies in the whole file.
                     const std::string packed = StoredEntry(p, "word/document.xml");
                     const auto at = whole.find(packed);
                     // Inverts the bytes from one third to one half of the packed data; for 60
                     // bytes these are 20 to 29. Headers, sizes and the directory stay consistent,
                     // so the damage shows only when the data is unpacked.
                     for (std::size_t i = packed.size() / 3; i < packed.size() / 2; ++i) {
                         whole[at + i] = static_cast<char>(~whole[at + i]);
                     }
                     WriteFile(p, whole);
                 },
                 "压缩数据损坏"},
        BadInput{"utf16 part",
                 [](const std::string& p) {
                     DocxBuilder().Write(p);
                     auto parts = ReadZip(p);
                     // FF FE is the byte order mark of little-endian UTF-16; the loop then puts a
                     // zero byte after each ASCII character. The braces there build a string of
                     // two characters, where parentheses would mean a count and a fill character.
                     std::string utf16 = "\xFF\xFE";
                     for (char c : std::string("<w:document/>"))
                         utf16 += std::string{c, '\0'};
                     parts["word/document.xml"] = utf16;
                     WriteZip(p, {parts.begin(), parts.end()});
                 },
                 "UTF-8"},
        // Described in words, with no parser's English.
        BadInput{"malformed XML",
                 [](const std::string& p) { DocxBuilder().Body("<w:p>").Write(p); },
                 "结束标记与开始标记不配对"},
        BadInput{"entity of a document type declaration",
                 [](const std::string& p) {
                     DocxBuilder().Write(p);
                     auto parts = ReadZip(p);
                     std::string& main = parts["word/document.xml"];
                     // A document type declaration has to stand before the root element, hence the
                     // insertion in front of it. The text inserted next refers to the entity
                     // declared here.
                     main.insert(main.find("<w:document"),
                                 "<!DOCTYPE w:document [<!ENTITY site SYSTEM "
                                 "\"http://example.invalid/\">]>");
                     main.insert(main.find("<w:p/>"), "<w:p><w:r><w:t>&site;</w:t></w:r></w:p>");
                     WriteZip(p, {parts.begin(), parts.end()});
                 },
                 "DOCTYPE"},
        // Two prefixes of one namespace the engine names could not both be written back.
        BadInput{"one namespace under two prefixes",
                 [](const std::string& p) {
                     // Content types and relationships both lead to d.xml, so the package itself
                     // is sound and the reader gets as far as the root element, which binds ns0
                     // and w to the same URI.
                     WriteZip(p, {{"[Content_Types].xml",
                                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/"
                                   "2006/content-types\"><Override PartName=\"/d.xml\" "
                                   "ContentType=\"application/vnd.openxmlformats-officedocument."
                                   "wordprocessingml.document.main+xml\"/></Types>"},
                                  {"_rels/.rels",
                                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                   "package/2006/relationships\"><Relationship Id=\"r\" "
                                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                   "relationships/officeDocument\" Target=\"d.xml\"/>"
                                   "</Relationships>"},
                                  {"d.xml",
                                   "<ns0:document xmlns:ns0=\"http://schemas.openxmlformats.org/"
                                   "wordprocessingml/2006/main\" xmlns:w=\"http://"
                                   "schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                   "<ns0:body/></ns0:document>"}});
                 },
                 "代表同一个命名空间"},
        // Its elements could only be written back under a name with two colons.
        BadInput{"a prefix declared with a colon in it",
                 [](const std::string& p) {
                     DocxBuilder().Write(p);
                     auto parts = ReadZip(p);
                     std::string& main = parts["word/document.xml"];
                     // The 8 characters replaced are exactly "xmlns:w=", so the declaration keeps
                     // its value and only its prefix becomes "x:w".
                     main.replace(main.find("xmlns:w="), 8, "xmlns:x:w=");
                     WriteZip(p, {parts.begin(), parts.end()});
                 },
                 "冒号"},
        BadInput{"zip bomb",
                 [](const std::string& p) {
                     // 16u << 20 is 16,777,216 spaces. Such a run deflates to roughly a thousandth
                     // of its size, so a small file unpacks to a very large part.
                     DocxBuilder().Body("<w:p/>" + std::string(16u << 20, ' ')).Write(p);
                 },
                 "压缩炸弹"}),
    [](const ::testing::TestParamInfo<BadInput>& param) {
        std::string name = param.param.Case;
        // Googletest does not accept spaces in the names of parameterized tests: "legacy doc"
        // becomes "legacy_doc".
        for (char& c : name) {
            if (c == ' ')
                c = '_';
        }
        return name;
    });

// The change used by tests that need a real save: it puts a text effect into a header of the first
// section. Documents without a header gain word/header1.xml and a w:headerReference in the main
// part, which the tests look for afterwards.
void AddWordArt(word::Document& document) {
    document.Sections()->Item(1)->Headers()->Item(1)->Shapes()->AddTextEffect(
        word::msoTextEffect1, "x", "Arial", 1, false, false, 0, 0);
}

// What Word and other writers put into archives that readers accept: local headers with other
// times than the central directory (Word writes them so), stray bytes after the end record.
struct AcceptedArchive {
    // Used as the test's name without any change, so it may contain no spaces.
    const char* Case;
    std::function<void(const std::string& path)> Make;
};

class AcceptedArchiveTest : public ::testing::TestWithParam<AcceptedArchive> {};

TEST_P(AcceptedArchiveTest, OpensAndSavesAsAnyOther) {
    ScratchFolder folder;
    const std::string path = folder.Path("input.docx");
    GetParam().Make(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    // Without a change Close(true) would leave the file alone, and the archive would be read but
    // never written again.
    AddWordArt(*document);
    document->Close(true);
    const auto saved = ReadZip(path);
    // The old text shows that the main part was read properly; the header part, checked next,
    // shows that the save reached the file.
    EXPECT_NE(saved.at("word/document.xml").find("正文"), std::string::npos);
    EXPECT_EQ(saved.count("word/header1.xml"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Opened, AcceptedArchiveTest,
    ::testing::Values(
        AcceptedArchive{"LocalTimesDiffer",
                        EditedDocx([](std::string& b, const std::vector<ZipRecord>& records) {
                            // The four bytes from offset 10 are the time and then the date of the
                            // local header. The central records keep their own values, so the two
                            // now differ.
                            for (const ZipRecord& r : records)
                                Put32(b, r.Local + 10, 0x3E6D7A41);
                        })},
        // A writer that streams leaves the local checksum and sizes zero and puts them in a
        // data descriptor after the data; the central directory has them.
        AcceptedArchive{"LocalSizesInADataDescriptor",
                        EditedDocx([](std::string& b, const std::vector<ZipRecord>& records) {
                            for (const ZipRecord& r : records) {
                                // Bit 3 of the flags says that checksum and sizes follow the data.
                                // It is set at offset 6 of the local header and offset 8 of the
                                // central record, so that both carry the same flags.
                                b[r.Local + 6] = static_cast<char>(b[r.Local + 6] | 0x08);
                                b[r.Central + 8] = static_cast<char>(b[r.Central + 8] | 0x08);
                                // Offsets 14, 18 and 22 hold the CRC-32, the compressed and the
                                // uncompressed size. The loop stops before 26, where the name's
                                // length begins; clearing that would make the header unreadable.
                                for (std::size_t at = 14; at < 26; ++at)
                                    b[r.Local + at] = '\0';
                            }
                        })},
        AcceptedArchive{
            "OneStrayByte",
            EditedDocx([](std::string& b, const std::vector<ZipRecord>&) { b.push_back('\0'); })},
        AcceptedArchive{
            "SomeStrayBytes",
            EditedDocx([](std::string& b, const std::vector<ZipRecord>&) { b += "\r\n\x1A"; })}),
    [](const auto& param) { return std::string(param.param.Case); });

TEST(CloseTest, WithoutSavingWritesNothing) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    const std::string before = ValidDocx(path);
    // The time is compared as well as the bytes, because rewriting the file with equal contents
    // would pass a comparison of bytes alone.
    const auto modified = fs::last_write_time(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    document->Close(false);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(fs::last_write_time(path), modified);
    // The test still holds the document object after Close; using it must raise the port's error.
    EXPECT_THROW(document->Sections(), word::AutomationError);
}

TEST(CloseTest, SavingUnchangedLeavesTheFileAlone) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    const std::string before = ValidDocx(path);
    const auto modified = fs::last_write_time(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    // Hiding a background that does not exist changes nothing, and neither does counting the
    // shapes below. Neither call may mark the document as changed, or Close(true) would rewrite
    // the file.
    document->Background()->Fill()->SetVisible(false);  // there is no background
    EXPECT_EQ(document->Shapes()->Count(), 0);
    document->Close(true);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(fs::last_write_time(path), modified);
}

TEST(CloseTest, SavingKeepsTheStoredBytesOfEveryPartItDidNotChange) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    DocxBuilder()
        .Body("<w:p><w:r><w:t xml:space=\"preserve\"> 正文 </w:t></w:r></w:p>")
        .Related("word/media/image1.png", "rIdImg", "image", std::string(5000, 'x'), true)
        .Write(path);
    const auto before = ReadZip(path);
    // Each part's bytes as stored in the archive. Comparing these instead of the unpacked contents
    // would also reveal a part that was unpacked and compressed again.
    std::map<std::string, std::string> stored;
    for (const auto& [name, bytes] : before)
        stored[name] = StoredEntry(path, name);

    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);  // a new header: the main part, its relationships, the types change
    document->Close(true);

    auto after = ReadZip(path);
    // The one additional part is the new header.
    EXPECT_EQ(after.size(), before.size() + 1);
    // The main part is written anew, yet the spaces around the text and the attribute that
    // protects them must survive.
    EXPECT_NE(after["word/document.xml"].find("<w:t xml:space=\"preserve\"> 正文 </w:t>"),
              std::string::npos);
    for (const char* name : {"_rels/.rels", "word/media/image1.png"}) {
        EXPECT_EQ(StoredEntry(path, name), stored[name]) << name;
    }
}

// Parts of several megabytes: the archive reaches the file in pieces, and entries whose headers
// are completed after their start was written out must still agree with the directory.
TEST(CloseTest, SavingALargePackageKeepsEveryEntryIntact) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Random bytes
    // hardly compress, which keeps the archive large.
    std::mt19937 random(7);
    const auto noise = [&](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    };
    // The images add up to 716,800 + 716,800 + 3,145,728 = 4,579,328 bytes before packing.
    DocxBuilder()
        .Related("word/media/image1.png", "rIdA", "image", noise(700 << 10), true)
        .Related("word/media/image2.png", "rIdB", "image", noise(700 << 10), true)
        .Related("word/media/image3.png", "rIdC", "image", noise(3 << 20), false)
        .Write(path);
    const auto before = ReadZip(path);

    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    document->Close(true);

    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory and refuse
    // to open the archive if they disagree, which an ordinary open does not demand.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr) << code;
    // Closes the archive without writing to it, so the check leaves the file as saved.
    zip_discard(archive);
    auto after = ReadZip(path);
    for (const char* name :
         {"word/media/image1.png", "word/media/image2.png", "word/media/image3.png"}) {
        EXPECT_EQ(after[name], before.at(name)) << name;
    }
    EXPECT_NE(after["word/document.xml"].find("w:headerReference"), std::string::npos);
}

// More entries than the end record's 16-bit counts hold: the saved archive gives their number in
// zip64 end records, and every entry, copied or written anew, reads back (with its CRC-32).
TEST(CloseTest, SavingAPackageOfMoreEntriesThanSixteenBitsCountKeepsThemAll) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    // Above 65,535, the largest 16-bit number. Cut to 16 bits, 70000 would read as 70000 - 65536 =
    // 4464.
    constexpr int kParts = 70000;
    DocxBuilder builder;
    for (int n = 0; n < kParts; ++n) {
        builder.Part("customXml/item" + std::to_string(n) + ".xml", "application/xml",
                     "<a n=\"" + std::to_string(n) + "\"/>");
    }
    builder.Write(path);

    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    document->Close(true);

    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr) << code;
    // Greater and not equal, because the package also holds parts besides these, such as the main
    // part and the new header.
    EXPECT_GT(zip_get_num_entries(archive, 0), kParts);
    zip_discard(archive);
    const auto after = ReadZip(path);
    // The first and last items and the two at the 16-bit border stand in for the rest, whose
    // presence the count above covers.
    for (const int n : {0, 65534, 65535, kParts - 1}) {
        const auto found = after.find("customXml/item" + std::to_string(n) + ".xml");
        ASSERT_NE(found, after.end()) << n;
        EXPECT_EQ(found->second, "<a n=\"" + std::to_string(n) + "\"/>");
    }
    EXPECT_NE(after.at("word/document.xml").find("w:headerReference"), std::string::npos);
}

// An entry copied into the saved archive keeps what the central directory says of it (time,
// attributes, extra fields, comment) besides its stored bytes; one written with a data
// descriptor gets its sizes in the local header, which then agrees with the directory.
TEST(CloseTest, SavingKeepsWhatTheDirectorySaysOfEachCopiedEntry) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    const std::string appName = "docProps/app.xml";
    DocxBuilder()
        .Part(appName, "application/vnd.openxmlformats-officedocument.extended-properties+xml",
              "<Properties/>")
        .Related("word/media/图片1.png", "rIdImg", "image", std::string(3000, 'p'))
        .Write(path);
    {
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), 0, &code);
        ASSERT_NE(archive, nullptr);
        // For a missing name zip_name_locate returns -1, which the cast turns into a huge index;
        // the first ASSERT below then fails.
        const auto index = static_cast<zip_uint64_t>(zip_name_locate(archive, "_rels/.rels", 0));
        const zip_uint8_t field[] = {'i', 'n', 'k'};
        // The length is counted in bytes: two characters of three UTF-8 bytes each make 6.
        ASSERT_EQ(zip_file_set_comment(archive, index, "留言", 6, 0), 0);
        // System 3 is Unix, where the upper 16 bits of the attributes hold the file mode; 0100640
        // is a regular file with permissions 640.
        ASSERT_EQ(zip_file_set_external_attributes(archive, index, 0, 3, 0100640u << 16), 0);
        // ZIP_FL_CENTRAL puts the field into the central directory only, so a copy that took its
        // extra fields from the local header would lose it.
        ASSERT_EQ(zip_file_extra_field_set(archive, index, 0x7777, ZIP_EXTRA_FIELD_NEW, field, 3,
                                           ZIP_FL_CENTRAL),
                  0);
        ASSERT_EQ(zip_file_set_dostime(archive, index, 0x6A41, 0x4B35, 0), 0);
        // libzip applies the changes above only at zip_close, so the file must not be read before
        // this.
        ASSERT_EQ(zip_close(archive), 0);
    }
    // Read after libzip has rewritten the archive, since offsets taken earlier would no longer be
    // right.
    std::string bytes = ReadFile(path);
    const ZipRecord app = Named(ZipRecords(bytes), appName);
    for (std::size_t at : {app.Local + 6, app.Central + 8})
        bytes[at] = static_cast<char>(bytes[at] | 0x08);  // sizes also in a data descriptor
    WriteFile(path, bytes);
    const auto before = ReadZip(path);

    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    document->Close(true);

    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr) << code;
    const auto index = static_cast<zip_uint64_t>(zip_name_locate(archive, "_rels/.rels", 0));
    zip_uint32_t length = 0;
    EXPECT_EQ(std::string(zip_file_get_comment(archive, index, &length, 0)), "留言");
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
    EXPECT_EQ(system, 3);
    EXPECT_EQ(attributes, 0100640u << 16);
    zip_uint16_t fieldLength = 0;
    const zip_uint8_t* field =
        zip_file_extra_field_get_by_id(archive, index, 0x7777, 0, &fieldLength, ZIP_FL_CENTRAL);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(field), fieldLength), "ink");
    zip_stat_t stat;
    zip_stat_index(archive, index, 0, &stat);
    std::tm expected{};
    // A DOS date counts years from 1980: 0x4B35 splits into 37, 9 and 21, and 1980 + 37 is 2017.
    // Seconds are kept in steps of two, so the 1 in 0x6A41 means 2. tm_mon counts from 0, which
    // makes September 8.
    expected.tm_year = 2017 - 1900;  // 0x4B35: 21 September 2017; 0x6A41: 13:18:02
    expected.tm_mon = 8;
    expected.tm_mday = 21;
    expected.tm_hour = 13;
    expected.tm_min = 18;
    expected.tm_sec = 2;
    // Lets mktime decide whether daylight saving time applied. DOS times carry no zone and are
    // taken as local time, so the expected value is built the same way.
    expected.tm_isdst = -1;
    EXPECT_EQ(stat.mtime, std::mktime(&expected));
    zip_discard(archive);

    const auto after = ReadZip(path);
    for (const std::string& name :
         {appName, std::string("_rels/.rels"), std::string("word/media/图片1.png")}) {
        EXPECT_EQ(after.at(name), before.at(name)) << name;
    }
    const std::vector<ZipRecord> savedRecords = ZipRecords(ReadFile(path));
    const ZipRecord& saved = Named(savedRecords, "word/media/图片1.png");
    // The flags take two bytes from offset 8. The UTF-8 mark is bit 11, or 0x0800, which is 0x08
    // in the high byte at offset 9.
    EXPECT_EQ(ReadFile(path)[saved.Central + 9] & 0x08, 0x08);  // the name is marked UTF-8
}

// Some zip writers compress entries with bzip2: such parts are read, and copied as they are.
TEST(CloseTest, Bzip2EntriesAreReadAndCopied) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    DocxBuilder()
        .Body("<w:p><w:r><w:t>正文</w:t></w:r></w:p>")
        .Related("word/media/image1.png", "rIdImg", "image", std::string(4000, 'q'))
        .Write(path);
    {
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), 0, &code);
        ASSERT_NE(archive, nullptr);
        for (const char* name : {"word/document.xml", "word/media/image1.png"}) {
            const auto index = static_cast<zip_uint64_t>(zip_name_locate(archive, name, 0));
            // Only notes the wish for bzip2; the entries are compressed again when zip_close runs.
            ASSERT_EQ(zip_set_file_compression(archive, index, ZIP_CM_BZIP2, 0), 0) << name;
        }
        ASSERT_EQ(zip_close(archive), 0);
    }
    // Taken after the conversion, so these are the bzip2 bytes, and finding them again after the
    // save proves that the entry was copied and not packed anew.
    const std::string media = StoredEntry(path, "word/media/image1.png");

    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    document->Close(true);

    const auto saved = ReadZip(path);
    EXPECT_NE(saved.at("word/document.xml").find("<w:t>正文</w:t>"), std::string::npos);
    EXPECT_NE(saved.at("word/document.xml").find("w:headerReference"), std::string::npos);
    EXPECT_EQ(saved.at("word/media/image1.png"), std::string(4000, 'q'));
    EXPECT_EQ(StoredEntry(path, "word/media/image1.png"), media);
}

TEST(CloseTest, SavingKeepsPermissionsAndWritesThroughSymbolicLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions and symbolic links";
#endif
    ScratchFolder folder;
    const std::string target = folder.Path("target.docx");
    const std::string link = folder.Path("link.docx");
    // The document needs a background here, so that hiding it is a real change and Close(true) has
    // something to write.
    DocxBuilder().Background("<w:background w:color=\"FF0000\"/>").Write(target);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, link);

    auto application = NewApplication();
    auto document = application->Documents()->Open(link, "");
    document->Background()->Fill()->SetVisible(false);
    document->Close(true);

    // Putting the new file at the link's own path would have turned the link into an ordinary file
    // and left the target as it was.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(ReadZip(target)["word/document.xml"].find("w:background"), std::string::npos);
    // The target and the link, with no temporary file left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Root()), fs::directory_iterator()), 2);
}

TEST(CloseTest, AReadOnlyFileIsNotReplaced) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    const std::string before = ValidDocx(path);
    // On POSIX systems a read-only file can still be replaced by a rename if its folder is
    // writable, so the file's mode alone would not keep the save from succeeding.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    try {
        document->Close(true);
        // ADD_FAILURE lets the test go on, so the comparison of the file's bytes still runs; FAIL
        // would return here.
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const word::AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("只读"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(path), before);
}

TEST(CloseTest, SaveOfAVanishedFileFailsClearly) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not let a file the engine holds open be removed";
#endif
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    ValidDocx(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    // POSIX lets an open file be removed. The save must then fail without bringing the file back
    // or leaving a temporary one, as the last two checks show.
    fs::remove(path);
    EXPECT_THROW(document->Close(true), word::AutomationError);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(folder.Root()));
}

// Another program rewrites the document while the job runs; the stored parts copied at the save
// are read from the file as it is then, so the result would be a broken package. On Windows the
// share mode of the open document refuses the other program instead, and the save goes ahead.
TEST(CloseTest, ADocumentRewrittenInPlaceMeanwhileFailsAndKeepsTheOtherWrite) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    DocxBuilder()
        .Body("<w:p/>")
        .Related("word/media/image1.png", "rIdImg", "image", std::string(5000, 'x'), true)
        .Write(path);
    // Moves the file's time back a day before it is opened, so the later write gives it a clearly
    // different time even where the file system's clock is coarse.
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24));
    std::string rewritten = ReadFile(path);
    // Overwrites bytes 100 to 899 and keeps the length, so the file's size gives no hint of the
    // change. The file must be at least 900 bytes long.
    std::fill(rewritten.begin() + 100, rewritten.begin() + 900, 'z');
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    // Adding ios::in opens the existing file for writing without emptying it first, so the same
    // file is overwritten in place.
    std::ofstream other(path, std::ios::binary | std::ios::in);
#ifdef _WIN32
    EXPECT_FALSE(other.is_open()) << "another program could open the document for writing";
    EXPECT_FALSE(std::ifstream(path, std::ios::binary).is_open());
    document->Close(true);
    EXPECT_NE(ReadZip(path).at("word/document.xml").find("w:headerReference"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Root()), fs::directory_iterator()), 1);
    return;
#endif
    ASSERT_TRUE(other.is_open());
    other << rewritten;
    // Closing flushes the stream; the other program's bytes must be in the file before the
    // document is saved.
    other.close();
    try {
        document->Close(true);
        ADD_FAILURE() << "saved a document rewritten meanwhile";
    } catch (const word::AutomationError& error) {
        EXPECT_STREQ(error.what(), platform::kDocumentChanged);
    }
    // The refused save must leave the other program's version exactly as written, neither
    // restoring the old document nor mixing in new parts.
    EXPECT_EQ(ReadFile(path), rewritten);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Root()), fs::directory_iterator()), 1);
}

TEST(CloseTest, ADocumentOpenInOneInstanceIsRefusedByAnotherUntilClosed) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    ValidDocx(path);
    auto first = NewApplication();
    auto second = NewApplication();
    auto document = first->Documents()->Open(path, "");
    try {
        second->Documents()->Open(path, "");
        ADD_FAILURE() << "opened twice";
    } catch (const word::AutomationError& error) {
        EXPECT_STREQ(error.what(), platform::kDocumentBusy);
    }
    // Closing without saving is enough to release the document; the second instance, refused a
    // moment ago, can then open the same path.
    document->Close(false);
    EXPECT_NO_THROW(second->Documents()->Open(path, "")->Close(false));
}

TEST(ApplicationTest, ReportsItselfAndRefusesOtherIdentifiers) {
    auto application = NewApplication();
    EXPECT_EQ(application->Version(), "16.0");
    EXPECT_EQ(application->StartupPath(), "");
    EXPECT_FALSE(application->Path().empty());
    // These settings are not read back: the test asks only that the engine accepts them without
    // throwing.
    application->SetScreenUpdating(false);
    application->SetDisplayAlerts(word::wdAlertsNone);
    application->SetAutomationSecurity(word::msoAutomationSecurityForceDisable);
    application->Options()->SetCheckGrammarAsYouType(false);
    // The factory is given an identifier for another application and must refuse it with the
    // port's error instead of returning an engine.
    EXPECT_THROW(MakeBuiltinEngineFactory()->Create("Excel.Application"), word::AutomationError);
}

}  // namespace
}  // namespace inkveil::testing
