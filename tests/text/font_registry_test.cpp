/*
 * Checks how fonts found in folders become a sorted, bounded list, and how a font's display name
 * is chosen from its name table. The folder tests write small fonts into a temporary tree, pass
 * its root to FontRegistry::build and compare what follows the nine fixed entries. Two tests call
 * the scan functions directly, because building also merges equal names and would hide how many
 * faces were read. The FontNames tests need no folder: they hand over bytes in memory, often with
 * a single field overwritten, so that a refusal can be traced to that field.
 */
#include "text/font_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "font_fixtures.h"
#include "text/font_names.h"

namespace text {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Starts at 9 because the pixel font and eight embedded fonts come first. Registry order is kept,
// so comparing the result with a list checks the sorting as well as the content.
std::vector<std::string> installed_names(const FontRegistry& r) {
  std::vector<std::string> names;
  for (size_t i = 9; i < r.count(); ++i) names.push_back(r.entry(i).name);
  return names;
}

// Returns null when no entry has the name, so callers assert before using it. The pointer refers
// to an entry of the registry, which has to outlive it.
const FontEntry* find_entry(const FontRegistry& r, const std::string& name) {
  for (const FontEntry& e : r.entries())
    if (e.name == name) return &e;
  return nullptr;
}

TEST(FontRegistry, ListsPixelThenEmbeddedThenInstalled) {
  TempTree tree;
  // A root that does not exist adds nothing and does not stop the build, which leaves just the
  // nine fixed entries.
  const FontRegistry r = FontRegistry::build({(tree.root() / "missing").string()});
  const char* expected[] = {"Built-in Pixel",        "Anton (Orvel)",         "Oswald (Orvel)",
                            "Bebas Neue (Orvel)",    "Be Vietnam Pro Black (Orvel)", "Archivo Black (Orvel)",
                            "Share Tech Mono (Orvel)", "VT323 (Orvel)",        "Press Start 2P (Orvel)"};
  ASSERT_EQ(r.count(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(r.entry(i).name, expected[i]);
  EXPECT_TRUE(r.entry(0).is_pixel());
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_TRUE(r.entry(i).is_embedded()) << i;
    EXPECT_GT(r.entry(i).size, 40000u) << i;
    // The length 4 is given for the literal because its first byte is zero: without it the view
    // would end at once and compare as empty.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(r.entry(i).data), 4), std::string_view("\0\1\0\0", 4)) << i;
  }
}

TEST(FontRegistry, SortsNamesAndKeepsTheFirstOfEqualNames) {
  TempTree sys, user;
  sys.add("Anton.ttf", embedded_font("Anton"));
  // The upper-case extension still counts, and the style "Book" is dropped, so this is listed as
  // "Zeta".
  sys.add("sub/zeta.TTF", named_font("Zeta", "Book"));
  sys.add("sub/deeper/beta.otf", named_font("Beta", "Bold Italic"));
  // A family that begins with a dot is treated as hidden. The next two files hold valid fonts too
  // and are passed over for their file names alone: one has another extension, the other is
  // nothing but an extension.
  sys.add("hidden.ttf", named_font(".SystemUI"));
  sys.add("notes.txt", named_font("Text File"));
  sys.add(".ttf", named_font("No Stem"));
  const Bytes oswald = embedded_font("Oswald");
  // 100 bytes hold the 12-byte header and five 16-byte table records at most, so the tables
  // themselves are cut off.
  sys.add("broken.ttf", Bytes(oswald.begin(), oswald.begin() + 100));
  sys.add("pair.ttc", collection({embedded_font("Bebas Neue"), embedded_font("Archivo Black")}));
  user.add("Anton-copy.ttf", embedded_font("Anton"));  // same name as the system copy
  user.add("alpha.ttf", named_font("alpha"));
  const FontRegistry r = FontRegistry::build({sys.root().string(), user.root().string()});
  // Names compare by character code, so "alpha" comes after "Zeta" ('a' is 0x61, 'Z' is 0x5A).
  // "Anton" was added under both roots and appears once.
  EXPECT_EQ(installed_names(r), (std::vector<std::string>{"Anton", "Archivo Black", "Bebas Neue", "Beta Bold Italic", "Zeta", "alpha"}));
  const FontEntry* bebas = find_entry(r, "Bebas Neue");
  const FontEntry* archivo = find_entry(r, "Archivo Black");
  ASSERT_TRUE(bebas && archivo);
  // Both faces share one path, so face_index is what tells them apart: it is the position inside
  // the collection, not in the sorted list, where Archivo Black comes first.
  EXPECT_EQ(bebas->face_index, 0);
  EXPECT_EQ(archivo->face_index, 1);
  EXPECT_EQ(archivo->path, (sys.root() / "pair.ttc").string());
  EXPECT_TRUE(archivo->is_file());
}

TEST(FontRegistry, InstalledFontsNamedLikeBuiltInOnesAreLeftOut) {
  // "Press Start 2P (Orvel)" sorts first here: it meets the last built-in entry, as in the plain
  // neighbour rule; "Anton (Orvel)" sorts later and meets the built-in list itself.
  TempTree tree;
  tree.add("press.ttf", named_font("Press Start 2P (Orvel)"));
  tree.add("anton.ttf", named_font("Anton (Orvel)"));
  tree.add("pixel.ttf", named_font("Built-in Pixel"));
  tree.add("zz.ttf", named_font("Zed"));
  const FontRegistry r = FontRegistry::build({tree.root().string()});
  EXPECT_EQ(installed_names(r), std::vector<std::string>{"Zed"});
  // Visits each pair once and covers the fixed entries too, so a name identifies one entry in the
  // whole list.
  for (size_t i = 0; i < r.count(); ++i)
    for (size_t k = i + 1; k < r.count(); ++k) EXPECT_NE(r.entry(i).name, r.entry(k).name) << i << " " << k;
}

TEST(FontRegistry, ScansOnlyRegularFiles) {
  // A FIFO would block an ordinary open until a writer comes; devices and sockets are no fonts.
  TempTree tree;
  tree.add("real.ttf", named_font("Real"));
  ASSERT_EQ(mkfifo((tree.root() / "evil.ttf").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", tree.root() / "zero.ttf");
  fs::create_symlink("/dev/null", tree.root() / "null.otf");
  // The type that counts is that of the link's target: this link leads to the FIFO and is skipped,
  // while the one to real.ttf is accepted.
  fs::create_symlink(tree.root() / "evil.ttf", tree.root() / "link-to-fifo.ttc");
  fs::create_symlink(tree.root() / "real.ttf", tree.root() / "link-to-real.ttf");
  const FontRegistry r = FontRegistry::build({tree.root().string()});
  EXPECT_EQ(installed_names(r), std::vector<std::string>{"Real"});
  // real.ttf and its link carry the same name, so the list above shows "Real" once whether or not
  // the link was read. Scanning the link alone settles that.
  std::vector<FontEntry> found;
  scan_font_file((tree.root() / "link-to-real.ttf").string(), found);
  EXPECT_EQ(found.size(), 1u) << "a link to a regular file is read";
}

TEST(FontRegistry, ScansThreeLevelsBelowEachRoot) {
  TempTree tree;
  // Folder c is three levels below the root and still scanned; d, the fourth, is not.
  tree.add("a/b/c/level3.ttf", named_font("Level Three"));
  tree.add("a/b/c/d/level4.ttf", named_font("Level Four"));
  const FontRegistry r = FontRegistry::build({tree.root().string()});
  EXPECT_EQ(installed_names(r), std::vector<std::string>{"Level Three"});
}

TEST(FontRegistry, ScansFilesUpTo64MiB) {
  TempTree tree;
  Bytes font = named_font("Exactly Max");
  fs::path exact = tree.add("exact.ttf", font);
  fs::path over = tree.add("over.ttf", named_font("Over Max"));
  // Growing the file adds zeros at its end, so the tables at the start stay readable and size
  // alone decides: the limit itself is accepted, one byte more is not.
  fs::resize_file(exact, max_font_file_bytes);  // sparse, cheap
  fs::resize_file(over, max_font_file_bytes + 1);
  const FontRegistry r = FontRegistry::build({tree.root().string()});
  EXPECT_EQ(installed_names(r), std::vector<std::string>{"Exactly Max"});
}

TEST(FontRegistry, CollectionsGiveAtMostEightFonts) {
  std::vector<Bytes> fonts;
  for (int i = 0; i < 12; ++i) fonts.push_back(named_font("Face " + std::to_string(i)));
  TempTree tree;
  tree.add("big.ttc", collection(fonts));
  const FontRegistry r = FontRegistry::build({tree.root().string()});
  ASSERT_EQ(r.count(), 9u + 8u);
  // Faces 0 to 7 remain. Were the limit applied after sorting, "Face 10" and "Face 11" would stand
  // right after "Face 1" and push out the last two, so this also fixes the order of the two steps.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(r.entry(9 + size_t(i)).name, "Face " + std::to_string(i));
    EXPECT_EQ(r.entry(9 + size_t(i)).face_index, i);
  }
}

TEST(FontRegistry, StopsAt700Entries) {
  TempTree tree;
  for (int i = 0; i < 720; ++i) {
    char name[16];
    // Three padded digits make alphabetical order the same as numeric order, which the expected
    // last name relies on.
    std::snprintf(name, sizeof name, "F%03d", i);
    tree.add(std::string(name) + ".ttf", named_font(name));
  }
  const FontRegistry r = FontRegistry::build({tree.root().string()});
  // Nine fixed entries leave room for 691 of the 720 fonts, F000 to F690.
  ASSERT_EQ(r.count(), max_registry_entries);
  EXPECT_EQ(r.entry(9).name, "F000");
  EXPECT_EQ(r.entries().back().name, "F690");  // the alphabetically last ones are left out
}

TEST(FontRegistry, StopsCollectingPast4000FontsPerFolder) {
  // the first root fills the list past 4000 from one folder; the second root is not scanned
  TempTree first, second;
  const Bytes font = collection(std::vector<Bytes>(8, named_font("Many")));
  // 500 files of eight faces give exactly 4,000, which is not yet past the limit, so file 501 is
  // still read and the total is 4,008. Scanning appends without merging names; all these faces are
  // called "Many".
  for (int i = 0; i < 501; ++i) first.add(std::to_string(i) + ".ttc", font);
  second.add("aaa.ttf", named_font("AAA"));
  std::vector<FontEntry> found;
  scan_font_folder(first.root().string(), found);
  EXPECT_EQ(found.size(), 4008u);
  scan_font_folder(second.root().string(), found);
  EXPECT_EQ(found.size(), 4008u);
}

// One name table and the entry name it should give; an empty expected name means the font offers
// no usable one.
struct NameCase {
  const char* what;
  std::vector<NameRecord> records;
  std::string expected;
};

TEST(FontNames, ChoosesNamesByScore) {
  // Ids 1 and 2 are family and style, 16 and 17 their typographic counterparts; platform 3 with
  // language 0x409 is Windows English. Record order matters only between equal scores: "English"
  // wins from last place, while "First" beats "Second" by standing earlier.
  const NameCase cases[] = {
      {"family alone for Regular", {{3, 1, 0x409, 1, "Sans"}, {3, 1, 0x409, 2, "Regular"}}, "Sans"},
      {"family alone for Book", {{3, 1, 0x409, 1, "Sans"}, {3, 1, 0x409, 2, "Book"}}, "Sans"},
      {"style appended", {{3, 1, 0x409, 1, "Sans"}, {3, 1, 0x409, 2, "Bold"}}, "Sans Bold"},
      {"no style", {{3, 1, 0x409, 1, "Sans"}}, "Sans"},
      {"typographic names first",
       {{3, 1, 0x409, 1, "Sans Black"}, {3, 1, 0x409, 2, "Regular"}, {3, 1, 0x409, 16, "Sans"}, {3, 1, 0x409, 17, "Black"}},
       "Sans Black"},
      {"English Windows beats other languages and Unicode",
       {{3, 1, 0x407, 1, "Deutsch"}, {0, 3, 0, 1, "Unicode"}, {3, 1, 0x409, 1, "English"}}, "English"},
      {"Unicode beats Macintosh", {{1, 0, 0, 1, "Mac"}, {0, 3, 0, 1, "Uni"}}, "Uni"},
      {"first of equal scores", {{3, 1, 0x407, 1, "First"}, {0, 3, 0, 1, "Second"}}, "First"},
      {"Macintosh high bytes become ?", {{1, 0, 0, 1, "Caf\xE9"}}, "Caf?"},
      {"UTF-16 to UTF-8", {{3, 1, 0x409, 1, "Caf\xC3\xA9"}}, "Caf\xC3\xA9"},
      {"other Macintosh encodings ignored", {{1, 1, 0, 1, "Kanji"}, {1, 0, 0, 1, "Roman"}}, "Roman"},
      {"empty names skipped", {{3, 1, 0x409, 1, ""}, {1, 0, 0, 1, "Mac"}}, "Mac"},
      {"hidden family", {{3, 1, 0x409, 1, ".Hidden"}}, ""},
      {"no family", {{3, 1, 0x409, 2, "Bold"}}, ""},
  };
  for (const NameCase& c : cases) EXPECT_EQ(entry_name_from_name_table(name_table(c.records)), c.expected) << c.what;
}

TEST(FontNames, IgnoresStringsOutsideTheTable) {
  Bytes t = name_table({{3, 1, 0x409, 1, "Outside"}, {1, 0, 0, 1, "Inside"}});
  // The table starts with a 6-byte header and 12-byte records, whose string offset lies 10 bytes
  // in. With its string out of reach, the better-scoring Windows record is passed over and the
  // Macintosh one is used.
  put_be16(t, 6 + 10, 0x7000);  // first record's string offset far past the end
  EXPECT_EQ(entry_name_from_name_table(t), "Inside");
  // Header and one record need 18 bytes, so 17 is one short.
  EXPECT_EQ(entry_name_from_name_table(Bytes(t.begin(), t.begin() + 17)), "");  // too short
}

TEST(FontNames, SkipsBrokenFonts) {
  Bytes good = named_font("Good");
  Bytes many_tables = good;
  put_be16(many_tables, 4, 81);  // one more than a font may have; the file is long enough to hold them
  // Makes the file at least 1,372 bytes long, so the refusal comes from the table count and not
  // from a directory that runs past the end.
  many_tables.resize(std::max(many_tables.size(), size_t(12 + 81 * 16 + 64)));
  Bytes no_tables = good;
  put_be16(no_tables, 4, 0);
  Bytes huge_name = good;
  // The first table record follows the 12-byte header, and its length field is 12 bytes into it.
  // The font's only table is the name table, so this is the length being overstated.
  put_be32(huge_name, 12 + 12, max_name_table_bytes + 1);
  Bytes short_collection = collection({good, good});
  // The font count is at byte 8 and the offsets start at byte 12, four bytes each.
  put_be32(short_collection, 8, 1000);  // eight offsets expected, the file ends after two
  short_collection.resize(12 + 8);
  for (const Bytes* b : {&many_tables, &no_tables, &huge_name, &short_collection}) {
    std::vector<FontEntry> out;
    MemorySource src(*b);
    read_font_file_names(src, "x.ttf", out);
    EXPECT_TRUE(out.empty());
  }
  // The unedited font is read as a control: the refusals above come from the edits. The path is
  // simply stored in the entry; no such file is opened.
  std::vector<FontEntry> out;
  MemorySource src(good);
  read_font_file_names(src, "good.ttf", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, "Good");
  EXPECT_EQ(out[0].path, "good.ttf");
}

TEST(FontRegistry, SharedRegistryIsBuiltOnce) {
  // Equal addresses show that both calls return the same object. Its content is not fixed here, so
  // only the bounds on its size are checked.
  const FontRegistry& a = font_registry();
  const FontRegistry& b = font_registry();
  EXPECT_EQ(&a, &b);
  EXPECT_GE(a.count(), 9u);
  EXPECT_LE(a.count(), max_registry_entries);
}

}  // namespace
}  // namespace text
