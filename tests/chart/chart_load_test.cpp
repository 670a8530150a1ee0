// The scan of the cards and the flash and the loading of the chart tables:
// entries, ids, tables, port tables, languages, bounds and read errors.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cards_env.h"
#include "chart/u_chart_generic.h"
#include "generator.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

namespace cards_test {
namespace {

// The two sites have different names, so a test that gives one of them to a companion file can
// tell from the name which file a port table came from.
const std::vector<Site> kPorts = {{10, 20, 1, 1, "Harbour"}, {30, 40, 2, 5, "Gauge"}};

class ChartLoadTest : public CardsTest {
 protected:
  // Runs the load inside the chart task and hands over the interface language by its number. The
  // cases below use 4 for French, 5 for German and 13 for Swedish.
  void load(U32 language = 0) {
    in_chart_task([language] { T_CHART_vLoadCharts(language); });
  }
  // The list position of the entry whose file is `name`; -1 when none.
  static S32 position_of(const std::string& name) {
    const CHARTCONFIG2* list = T_CHART_pGetChartList();
    for (S32 i = 0; i < s_nNumCharts; ++i) {
      char file[255] = {};
      // Entries with the id -1 are passed over before the name is asked for. A file that is listed
      // but could not be opened is therefore reported as -1 too, just like one that is not in the
      // list.
      if (list[i].iChartId >= 0 && U_CHART_CACHE_bGetChartFilename(list[i].iChartId, file) != FALSE && name == file) {
        return i;
      }
    }
    return -1;
  }
  // The two charts get different scale steps, 22 and 20. The step comes back as the first entry of
  // the best-scale table, so a test can recognise which chart a table belongs to.
  void flash_charts() {
    write_file(flash("VENDOR/CHARTS/TVWC.VC2"), chart_bytes(22));
    write_file(flash("VENDOR/CHARTS/TVWL.VC2"), chart_bytes(20));
  }
};

TEST_F(ChartLoadTest, CardAndFlashChartsFillTheTables) {
  flash_charts();
  card_present(0);
  // An empty file names the card: MyCard.id is published further down as MYCARD, in capitals and
  // without its extension.
  write_empty(card("MyCard.id"));
  // The section's language mask 0x12 has bits 1 and 4 set, and the companion's 0x2 has just bit 1.
  // For German this leads to page language 4 in the chart's own table and to 1, English, in the
  // companion's.
  write_file(card("VENDOR/CHARTS/A.VC2"), chart_bytes(16, {"EN", "DE"}, port_section(kPorts, 0x12)));
  write_file(card("VENDOR/CHARTS/A.BP2"), port_section({kPorts[1]}, 0x2));
  write_file(card("VENDOR/CHARTS/C.VC3"), chart_bytes(14));
  write_empty(card("VENDOR/CHARTS/notes.txt"), 10);
  test_support::LogCapture log;
  load(5);                     // German
  ASSERT_EQ(s_nNumCharts, 5);  // A.BP2, A.VC2, C.VC3, TVWC, TVWL
  const CHARTCONFIG2* list = T_CHART_pGetChartList();
  const S32 a = position_of("A.VC2"), bp2 = position_of("A.BP2"), c = position_of("C.VC3");
  const S32 crude = position_of("TVWC.VC2"), low = position_of("TVWL.VC2");
  // Card files come before the flash and are ordered by name, so A.BP2 precedes A.VC2. The
  // assertion stops the test when a position is -1, which would otherwise be used as an index
  // below.
  ASSERT_EQ(std::vector<S32>({bp2, a, c, crude, low}), std::vector<S32>({0, 1, 2, 3, 4}));
  // Entries.
  for (const S32 i : {a, bp2, c}) EXPECT_EQ(list[i].bDeviceIsRemovable, 1) << i;
  for (const S32 i : {crude, low}) EXPECT_EQ(list[i].bDeviceIsRemovable, 0) << i;
  EXPECT_EQ(list[a].ucMapPickerFileType, CHART_SELECT_CHART);
  EXPECT_EQ(list[c].ucMapPickerFileType, CHART_SELECT_FISHINGCHIP);
  EXPECT_EQ(list[crude].ucMapPickerFileType, CHART_SELECT_INTERNAL);
  EXPECT_EQ(list[a].sAddressBlock.slFirst, -1);
  EXPECT_EQ(list[a].sAddressBlock.slSecond, -1);
  // Tables by position.
  const auto best = [](S32 i) { return s_nBestChartScale[static_cast<std::size_t>(i)][0]; };
  EXPECT_EQ(best(a), 16);
  EXPECT_EQ(best(c), 14);
  EXPECT_EQ(best(crude), 22);
  EXPECT_EQ(best(low), 20);
  EXPECT_EQ(s_nBestChartScale[static_cast<std::size_t>(bp2)], nullptr);
  ASSERT_NE(s_pResourceContext[static_cast<std::size_t>(a)], nullptr);
  const RESOURCECONTEXT2& text = *s_pResourceContext[static_cast<std::size_t>(a)];
  EXPECT_EQ(text.iChartId, list[a].iChartId);
  // This is an index into the languages of the chart itself and not the interface number 5. The
  // chart lists EN at 0 and DE at 1.
  ASSERT_EQ(text.iLanguage, 1);  // "DE", the second language of the chart
  char name[32] = {};
  ASSERT_EQ(ch2_GetResourceText(0, &text, name, sizeof name), VENDOR_OK);
  EXPECT_STREQ(name, "chart DE");
  // Port tables: the chart's own section and its BP2 companion, in German
  // where the pages are.
  const BPTABLE* own = g_pBluePagesTable[static_cast<std::size_t>(a)];
  // The companion's sites are stored at the position of the chart A.VC2 in a second table, not at
  // the position of A.BP2. Both tables can be filled for one chart, so code that looks for ports
  // has to read both.
  const BPTABLE* companion = g_pBluePagesTable2[static_cast<std::size_t>(a)];
  ASSERT_NE(own, nullptr);
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(own->iNoOfSites, 2);
  EXPECT_EQ(own->iLanguage, 4);
  EXPECT_EQ(own->slSiteFilter, -1);
  EXPECT_EQ(own->slSubFilter, -1);
  EXPECT_EQ(companion->iNoOfSites, 1);
  EXPECT_STREQ(companion->aSites[0].acName, "Gauge");
  EXPECT_EQ(companion->iLanguage, 1);  // no German pages: English
  EXPECT_EQ(g_pBluePagesTable[static_cast<std::size_t>(c)], nullptr);
  EXPECT_EQ(g_pBluePagesTable2[static_cast<std::size_t>(crude)], nullptr);
  // Tables by chart id.
  EXPECT_EQ(s_bChartDeviceIsRemovable[static_cast<std::size_t>(list[a].iChartId)], TRUE);
  EXPECT_EQ(s_bChartDeviceIsRemovable[static_cast<std::size_t>(list[crude].iChartId)], FALSE);
  EXPECT_EQ(s_eMapPickerFileType[static_cast<std::size_t>(list[c].iChartId)], CHART_SELECT_FISHINGCHIP);
  EXPECT_EQ(s_eMapPickerFileType[static_cast<std::size_t>(list[low].iChartId)], CHART_SELECT_INTERNAL);
  // Card questions.
  EXPECT_EQ(T_CHART_READB_bHasVendorChartFromSdCard(), TRUE);
  EXPECT_EQ(T_CHART_READB_bIsChartCard(0), TRUE);
  EXPECT_EQ(T_CHART_READB_bIsFishingChipCard(0), TRUE);
  EXPECT_EQ(T_CHART_READB_bIsChartCard(1), FALSE);
  EXPECT_EQ(T_CHART_bVendorCardAvailable(), TRUE);
  EXPECT_EQ(T_CHART_bVendorFishingChipCardAvailable(), TRUE);
  void* cardName = nullptr;
  ASSERT_NE(H_DATABASE_bFetchVoidPointer(FOURCC("CCHA"), &cardName, nullptr, nullptr), FALSE);
  ASSERT_NE(cardName, nullptr);
  EXPECT_STREQ(static_cast<const char*>(cardName), "MYCARD");
  // Starts as TRUE so that the FALSE checked below must have come from the database.
  BOOLEAN photos = TRUE;
  ASSERT_NE(H_DATABASE_bFetchBoolean(FOURCC("IPEN"), &photos, nullptr, nullptr), FALSE);
  EXPECT_EQ(photos, FALSE);
  EXPECT_TRUE(test_support::took_signal(SEMA_CHART3D_SETUP));
  RESOURCECONTEXT2* found = nullptr;
  // The lookup takes a chart id and returns the very pointer held in the table by position, not a
  // copy. The caller therefore shares the object with the chart tables.
  EXPECT_EQ(T_CHART_bGetResourceContext(&found, list[low].iChartId), TRUE);
  EXPECT_EQ(found, s_pResourceContext[static_cast<std::size_t>(low)]);
}

TEST_F(ChartLoadTest, CardNamedByItsFirstChartWithoutAnEmptyFile) {
  card_present(0);
  // Three bytes are enough to keep this file from naming the card. The name then comes from the
  // chart file: longername9 is put in capitals and cut to its first eight letters.
  write_empty(card("notempty.id"), 3);
  write_file(card("VENDOR/CHARTS/longername9.VC2"), chart_bytes(16));
  load();
  void* cardName = nullptr;
  ASSERT_NE(H_DATABASE_bFetchVoidPointer(FOURCC("CCHA"), &cardName, nullptr, nullptr), FALSE);
  ASSERT_NE(cardName, nullptr);
  EXPECT_STREQ(static_cast<const char*>(cardName), "LONGERNA");
}

TEST_F(ChartLoadTest, UnreadableCardChartIsCountedWithoutTables) {
  flash_charts();
  card_present(0);
  std::vector<std::uint8_t> broken = chart_bytes(16, {"EN"}, port_section(kPorts));
  // Damages the first byte of the chart. The file can still be opened, but its contents are
  // refused, which is a different case from a file that does not open.
  broken[0] = 'X';
  write_file(card("VENDOR/CHARTS/B.VC2"), broken);
  write_file(card("VENDOR/CHARTS/B.BP2"), port_section(kPorts));
  load();
  ASSERT_EQ(s_nNumCharts, 4);  // B.BP2, B.VC2 (id -1), TVWC, TVWL
  const CHARTCONFIG2* list = T_CHART_pGetChartList();
  // The refused chart keeps its place in the list, at position 1 behind B.BP2, with the id -1. Its
  // table entries are null, including the one for the intact companion, so code that walks the
  // list has to expect null tables in the middle.
  EXPECT_EQ(list[1].iChartId, -1);
  EXPECT_EQ(s_MapDirectory[1], nullptr);
  EXPECT_EQ(s_pResourceContext[1], nullptr);
  EXPECT_EQ(s_nBestChartScale[1], nullptr);
  EXPECT_EQ(g_pBluePagesTable[1], nullptr);
  EXPECT_EQ(g_pBluePagesTable2[1], nullptr);
  // Its file stays open; the next chart file does not reuse the entry.
  EXPECT_NE(list[2].iChartId, -1);
  // The card still counts as a chart card, although its one chart could not be read.
  EXPECT_EQ(T_CHART_READB_bIsChartCard(0), TRUE);
}

TEST_F(ChartLoadTest, ChartFileThatDoesNotOpenTakesNoEntryPortAndPhotoFilesDo) {
  card_present(0);
  write_file(card("VENDOR/CHARTS/A.VC2"), chart_bytes(16));
  write_empty(card("VENDOR/CHARTS/B.BP2"), 1);
  write_empty(card("VENDOR/CHARTS/C.AP"), 1);
  std::filesystem::create_directories(card("VENDOR/CHARTS/D.VC2"));  // a folder: skipped
  load();
  EXPECT_EQ(s_nNumCharts, 3);
  // With every entry of the file table taken no file opens.
  U_CHART_CACHE_vCloseAllChartFiles();
  write_empty(card("filler"), 1);
  for (U32 i = 0; i < U_CHART_CACHE_MAX_FILES; ++i) {
    ASSERT_NE(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card("filler").c_str(), CHART_FILETYPE_VC2),
              U_CHART_CACHE_NO_FILE);
  }
  load();
  // A.VC2 needs an open file and drops out, so the list shrinks from three entries to two. Port
  // and photo files are listed without one, which leaves them with the id -1.
  ASSERT_EQ(s_nNumCharts, 2);  // B.BP2 and C.AP, without ids
  const CHARTCONFIG2* list = T_CHART_pGetChartList();
  for (const S32 i : {0, 1}) {
    EXPECT_EQ(list[i].iChartId, -1) << i;
    EXPECT_EQ(list[i].bDeviceIsRemovable, 1) << i;
  }
  EXPECT_EQ(T_CHART_READB_bIsChartCard(0), FALSE);
}

TEST_F(ChartLoadTest, NoCardChartsLeaveOnlyTheFlash) {
  flash_charts();
  card_present(0);
  write_empty(card("VENDOR/CHARTS/readme.txt"), 4);
  load();
  EXPECT_EQ(s_nNumCharts, 2);
  EXPECT_EQ(T_CHART_READB_bHasVendorChartFromSdCard(), FALSE);
  EXPECT_EQ(T_CHART_bVendorCardAvailable(), FALSE);
  // A card that is not present is not scanned.
  write_file(card("VENDOR/CHARTS/A.VC2"), chart_bytes(16));
  // The chart file is in the folder, but the slot is reported as empty. The presence state decides
  // whether the folder is scanned, not what can be found in it.
  card_present(0, FALSE);
  U_CHART_CACHE_vCloseAllChartFiles();
  load();
  EXPECT_EQ(s_nNumCharts, 2);
  EXPECT_EQ(T_CHART_READB_bHasVendorChartFromSdCard(), FALSE);
}

TEST_F(ChartLoadTest, FlashChartsAreTakenInTheTableOrder) {
  // Written in reverse; listed coarsest first as the table names them.
  for (auto it = T_CHART_READB_acInternalChartNames.rbegin(); it != T_CHART_READB_acInternalChartNames.rend(); ++it) {
    // The charts share one scale step, so their order in the list cannot come from their contents.
    write_file(flash(std::string("VENDOR/CHARTS/") + *it), chart_bytes(16));
  }
  load();
  // The count is asserted before the positions are compared: with no card present, the 21 flash
  // charts start at position 0 and a table index equals a list position.
  ASSERT_EQ(s_nNumCharts, 21);
  for (std::size_t i = 0; i < T_CHART_INTERNAL_CHARTS; ++i) {
    EXPECT_EQ(position_of(T_CHART_READB_acInternalChartNames[i]), static_cast<S32>(i));
  }
  EXPECT_STREQ(T_CHART_READB_acInternalChartNames[0], "TVWC.VC2");
  EXPECT_STREQ(T_CHART_READB_acInternalChartNames[4], "TVWI3.VC2");
  EXPECT_STREQ(T_CHART_READB_acInternalChartNames[20], "TVWH16.VC2");
}

TEST_F(ChartLoadTest, LakeChartCardPublishesItsNameAndIsNotScanned) {
  // A map-picker card in slot 0 (its kind above 0), none in slot 1.
  H_DATABASE_bUpdateEverythingS32(FOURCC("CSL0"), MAPPICKER, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  card_present(0);
  write_file(card("VENDOR/CHARTS/A.VC2"), chart_bytes(16));
  load();
  EXPECT_EQ(s_nNumCharts, 0);
  void* cardName = nullptr;
  ASSERT_NE(H_DATABASE_bFetchVoidPointer(FOURCC("CCHA"), &cardName, nullptr, nullptr), FALSE);
  ASSERT_NE(cardName, nullptr);
  EXPECT_STREQ(static_cast<const char*>(cardName), "MapPicker");
}

TEST_F(ChartLoadTest, ASlotGivesAtMost372Files) {
  // One below the limit, the limit itself and one above it: 373 files still give 372 entries.
  for (const int files : {371, 372, 373}) {
    // The files of the round before must go, or the smaller numbers would add to what is already
    // there. The open files are closed as well, so each round starts with a free file table.
    std::filesystem::remove_all(card(""));
    U_CHART_CACHE_vCloseAllChartFiles();
    card_present(0);
    for (int i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "VENDOR/CHARTS/P%03d.AP", i);
      // Photo files are used because they take an entry without a readable chart inside, so one
      // byte is enough.
      write_empty(card(name), 1);
    }
    load();
    EXPECT_EQ(s_nNumCharts, std::min(files, 372)) << files;
    EXPECT_EQ(T_CHART_pGetChartList()[std::min(files, 372) - 1].bDeviceIsRemovable, 1) << files;
  }
}

TEST_F(ChartLoadTest, ListHoldsAtMost472Entries) {
  // 372 photo files of slot 0 and 110 of slot 1 fill 472 entries: no flash
  // chart is taken.
  flash_charts();
  card_present(0);
  card_present(1);
  for (int i = 0; i < 372; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "VENDOR/CHARTS/P%03d.AP", i);
    write_empty(card(name), 1);
  }
  // 372 + 110 is 482, ten more than the list holds. Slot 1 can place 100 of its files, and nothing
  // remains for the flash, which is read after the cards.
  for (int i = 0; i < 110; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "VENDOR/CHARTS/Q%03d.AP", i);
    write_empty(card1(name), 1);
  }
  load();
  EXPECT_EQ(s_nNumCharts, 472);
  EXPECT_EQ(position_of("TVWC.VC2"), -1);
}

// Every table the loading hands out lies in memory of its own and keeps the
// alignment of its pointers.
TEST_F(ChartLoadTest, TablesAreDisjointAndAligned) {
  flash_charts();
  card_present(0);
  write_file(card("VENDOR/CHARTS/A.VC2"), chart_bytes(16, {"EN"}, port_section(kPorts)));
  write_file(card("VENDOR/CHARTS/A.BP2"), port_section(kPorts));
  load();
  std::vector<std::pair<const char*, const char*>> blocks;
  // Records a block as its start and the address just behind its end. Null entries are skipped,
  // because charts without ports and files without a directory leave gaps in the tables.
  const auto add = [&blocks](const void* p, std::size_t bytes, std::size_t alignment) {
    if (p == nullptr) return;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
    blocks.emplace_back(static_cast<const char*>(p), static_cast<const char*>(p) + bytes);
  };
  for (S32 i = 0; i < s_nNumCharts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    add(s_pResourceContext[k], sizeof(RESOURCECONTEXT2), alignof(RESOURCECONTEXT2));
    add(g_pBluePagesTable[k], sizeof(BPTABLE), alignof(BPTABLE));
    add(g_pBluePagesTable2[k], sizeof(BPTABLE), alignof(BPTABLE));
    if (const MAPDIRECTORY2* d = s_MapDirectory[k]; d != nullptr) {
      add(d, sizeof(MAPDIRECTORY2), alignof(MAPDIRECTORY2));
      // The header array is measured by iMaxMaps, the room it was given, and the scale table by
      // iNumOfMaps, the maps in use. Measuring the headers by the maps in use could hide an
      // overlap with the unused part.
      add(d->sMapHeader, sizeof(MAPHEADER2) * static_cast<std::size_t>(d->iMaxMaps), alignof(MAPHEADER2));
      add(s_nBestChartScale[k], sizeof(S32) * static_cast<std::size_t>(d->iNumOfMaps), alignof(S32));
    }
  }
  ASSERT_EQ(blocks.size(), 3u * 4 + 2 + 1);  // A: 6 blocks, two flash charts 4 each, A.BP2 none
  // After sorting by start address it is enough to compare neighbours: if no block reaches into
  // the next one, no two overlap. Blocks that touch are accepted.
  std::sort(blocks.begin(), blocks.end());
  for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_LE(blocks[i - 1].second, blocks[i].first) << i;
}

TEST_F(ChartLoadTest, ReadErrorsRestartTheLoadingThreeTimesThenTheFlashAlone) {
  flash_charts();
  card_present(0);
  write_file(card("VENDOR/CHARTS/A.VC2"), chart_bytes(16));
  // A companion that promises five sites and holds one: its read runs past
  // the file's end.
  std::vector<std::uint8_t> cut = port_section({kPorts[0]});
  // Overwrites the site count at offset 6 with 5 while the data holds one site. The header is
  // still plausible, so the error appears during the read of the sites and not when the file is
  // examined.
  vc2::put16(cut, 6, 5);
  write_file(card("VENDOR/CHARTS/A.BP2"), cut);
  // Each close of the chart source writes its mode ("IPCS") once.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("IPCS"), M_MMC, FALSE, FALSE, TRUE);
  test_support::LogCapture log;
  load();
  // One first attempt and three restarts make four errors. The load that follows uses the flash
  // alone and logs none.
  EXPECT_EQ(log.count("chart read error while loading"), 4);
  EXPECT_TRUE(log.contains("charts loaded from the flash alone"));
  int closes = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MMC)) {
    const auto* nd = reinterpret_cast<const MESSAGE_NEW_DATA*>(msg);
    // The command is tested before the identifier, since the fields behind the header are those of
    // a new-data message just for that command. Every received message is released below, whether
    // it was counted or not.
    if (nd->Header.Cmd == CMD_ID_NEW_DATA && nd->FourCharId == FOURCC("IPCS")) ++closes;
    H_MEMORY_vDumpMail(msg);
  }
  H_DATABASE_vUnregisterMailbox(FOURCC("IPCS"), M_MMC);
  EXPECT_EQ(closes, 4);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
  // The layer choice was reset.
  EXPECT_TRUE(reset_seen());
  ASSERT_EQ(s_nNumCharts, 2);
  EXPECT_EQ(position_of("TVWC.VC2"), 0);
  // A.VC2 was intact, yet it is gone: the last attempt leaves out the whole card and not merely
  // the file that failed.
  EXPECT_EQ(position_of("A.VC2"), -1);
  EXPECT_NE(s_pResourceContext[0], nullptr);
  EXPECT_EQ(T_CHART_READB_bHasVendorChartFromSdCard(), FALSE);
  // The signal is given after the fallback too, so a task waiting for the charts is not left
  // hanging by a bad card.
  EXPECT_TRUE(test_support::took_signal(SEMA_CHART3D_SETUP));
}

TEST_F(ChartLoadTest, ChartTextLanguageFallsBackToEnglish) {
  struct CASE {
    std::vector<std::string> languages;
    U32 ui;
    const char* chosen;
  };
  // LL wins even over a language that matches, as the first case has DE for German. English is
  // found wherever it stands: in the third case it is second in the list and is still chosen for
  // the missing French.
  const CASE cases[] = {
      {{"EN", "LL", "DE"}, 5, "LL"},                           // the chart's own first
      {{"EN", "DE"}, 5, "DE"},       {{"DE", "EN"}, 4, "EN"},  // French missing
      {{"FR", "DE"}, 13, ""},                                  // neither Swedish nor English: no language
      {{"EN", "SV"}, 13, "SV"},
  };
  for (const CASE& c : cases) {
    // Each case loads a new file under the same name, so the tables and the open files of the last
    // case must be dropped first. Otherwise the earlier languages could still be in use.
    reset_chart_state();
    U_CHART_CACHE_vCloseAllChartFiles();
    write_file(flash("VENDOR/CHARTS/TVWC.VC2"), chart_bytes(22, c.languages));
    load(c.ui);
    ASSERT_EQ(s_nNumCharts, 1);
    const RESOURCECONTEXT2* text = s_pResourceContext[0];
    ASSERT_NE(text, nullptr);
    // The language index can lie outside the list when no language fits, so it is tested before it
    // is used and gives an empty string then. The length 2 is passed because a code is taken as
    // two letters and not as a terminated string.
    const std::string chosen = text->iLanguage >= 0 && text->iLanguage < text->iNoOfLanguages
                                   ? std::string(text->acCodes[text->iLanguage], 2)
                                   : std::string();
    EXPECT_EQ(chosen, c.chosen) << c.ui;
  }
}

}  // namespace
}  // namespace cards_test

namespace cards_test {
namespace {

// A basemap chart as the generator writes the flash's: one map at its best
// step, its name text, found by the scan of the flash.
TEST_F(ChartLoadTest, GeneratedBasemapChartLoadsFromTheFlash) {
  // The folder is made here because the generator writes the file directly, without the helper the
  // other tests use. An empty string from the generator means success; other text makes the
  // assertion fail and is shown.
  std::filesystem::create_directories(flash("VENDOR/CHARTS"));
  ASSERT_EQ(generator::region(flash("VENDOR/CHARTS/TVWL.VC2"), 18.0, 59.0, 19.0, 59.5, "low"), "");
  load(13);  // Swedish: the chart has English texts alone
  ASSERT_EQ(s_nNumCharts, 1);
  const CHARTCONFIG2& entry = T_CHART_pGetChartList()[0];
  EXPECT_EQ(entry.ucMapPickerFileType, CHART_SELECT_INTERNAL);
  EXPECT_EQ(entry.bDeviceIsRemovable, 0);
  const MAPDIRECTORY2* directory = s_MapDirectory[0];
  ASSERT_NE(directory, nullptr);
  ASSERT_EQ(directory->iNumOfMaps, 1);
  const MAPHEADER2& map = directory->sMapHeader[0];
  // 18 to 19 degrees east in Mercator metres, to a native pixel of 64 m.
  EXPECT_NEAR(map.slLeftInMercatorMeters, 18.0 * 111323.8715697006, 64.0);
  EXPECT_NEAR(map.slRightInMercatorMeters, 19.0 * 111323.8715697006, 64.0);
  EXPECT_EQ(s_nBestChartScale[0][0], 20);
  const RESOURCECONTEXT2* text = s_pResourceContext[0];
  ASSERT_NE(text, nullptr);
  // A chart without a fitting language could have a negative index, so this must hold before the
  // code is read from the list. Swedish is missing here and English takes its place.
  ASSERT_GE(text->iLanguage, 0);
  EXPECT_EQ(std::string(text->acCodes[text->iLanguage], 2), "EN");
  EXPECT_EQ(s_eMapPickerFileType[static_cast<std::size_t>(entry.iChartId)], CHART_SELECT_INTERNAL);
}

}  // namespace
}  // namespace cards_test
