/*
 * Supplies the static data through which a microcode image is matched to a description and a
 * command family. The record array holds the facts, while the text and data tables point into it
 * by index, so its numbering binds all three definitions together. A row pairs a prefix length
 * with a digest and lists the records sharing that prefix. Neither table separates every build by
 * itself, but no two records share both a text row and a data row, so intersecting the two
 * candidate lists leaves at most one record. The vectors are filled during dynamic initialisation,
 * so static initialisers in other translation units cannot rely on their contents.
 */
#include "opal/gbi_registry.hpp"

// The microcode database: every known graphics microcode build, and the rows of digests of their
// text and data prefixes that identify them. Rows whose digest is not yet known carry
// kUnknownDigest; detection reports their current digest so that they can be filled in.
namespace Opal {

// Position is identity here: both tables refer to records by subscript, and the trailing numbers
// exist to keep those subscripts checkable. Inserting or removing a record in the middle silently
// redirects every later reference, so a new build belongs at the end, together with a larger
// kUcodeRecordCount and a row in each table. Surplus initialisers fail to compile, whereas a count
// that is too large leaves value-initialised records at the tail. The label is no unique key,
// since records 10 and 14 carry the same one. Flags combine by OR, as in record 79, and the last
// member is true for records 66, 83 and 84 alone.
const std::array<UcodeRecord, kUcodeRecordCount> ucodeRecords = {{
    {"2.0D, 04-01-96 (F3D SDK 2.0E)", GBIFamilyId::F3D, 0, false},  // 0
    {"2.0D, 04-01-96 (F3D SDK 2.0F)", GBIFamilyId::F3D, 0, false},  // 1
    {"2.0G, 09-30-96 (F3D SDK Unknown)", GBIFamilyId::F3D, 0, false},  // 2
    {"2.0H, 02-12-97 (F3D SDK Unknown)", GBIFamilyId::F3D, 0, false},  // 3
    {"2.0D, 04-01-96 (F3D.fifo SDK 2.0E)", GBIFamilyId::F3D, 0, false},  // 4
    {"2.0D, 04-01-96 (F3D.fifo SDK 2.0F)", GBIFamilyId::F3D, 0, false},  // 5
    {"2.0D, 04-01-96 (F3D.NoN SDK 2.0E)", GBIFamilyId::F3D, kNoNFlag, false},  // 6
    {"2.0D, 04-01-96 (F3D.NoN SDK Unknown)", GBIFamilyId::None, kNoNFlag, false},  // 7
    {"2.0G, 09-30-96 (F3D.NoN SDK Unknown)", GBIFamilyId::F3D, kNoNFlag, false},  // 8
    {"2.0D, 04-01-96 (F3D.NoN.fifo SDK 2.0E)", GBIFamilyId::F3D, kNoNFlag, false},  // 9
    {"F3D 2.0D, 04-01-96, build of one title", GBIFamilyId::F3D, 0, false},  // 10
    {"F3D 2.0G, 09-30-96, prototype build of one title", GBIFamilyId::F3D, 0, false},  // 11
    {"F3D.fifo 2.0D, 04-01-96, build of one title", GBIFamilyId::F3D, 0, false},  // 12
    {"F3D.fifo 2.0H, 02-12-97, build of one title", GBIFamilyId::F3D, 0, false},  // 13
    {"F3D 2.0D, 04-01-96, build of one title", GBIFamilyId::F3D, 0, false},  // 14
    {"2.0G, 09-30-96, build of one title", GBIFamilyId::F3DVariantA, 0, false},  // 15
    {"build of one title, version not given", GBIFamilyId::F3DVariantB, 0, false},  // 16
    {"2.0D, 04-01-96, build of one title", GBIFamilyId::F3DVariantC, 0, false},  // 17
    {"F3DEX 0.95", GBIFamilyId::F3DEX, 0, false},  // 18
    {"F3DLX 0.95", GBIFamilyId::F3DEX, 0, false},  // 19
    {"F3DEX 0.96", GBIFamilyId::F3DEX, 0, false},  // 20
    {"F3DLP 0.96.Rej", GBIFamilyId::F3DEX, 0, false},  // 21
    {"F3DEX 1.00", GBIFamilyId::F3DEX, 0, false},  // 22
    {"F3DEX 1.21", GBIFamilyId::F3DEX, 0, false},  // 23
    {"F3DEX 1.21 (Variant)", GBIFamilyId::F3DEX, 0, false},  // 24
    {"F3DLX 1.21", GBIFamilyId::F3DEX, 0, false},  // 25
    {"F3DLX 1.21.Rej", GBIFamilyId::F3DEX, 0, false},  // 26
    {"F3DLP 1.21.Rej", GBIFamilyId::F3DEX, 0, false},  // 27
    {"F3DLX 1.22", GBIFamilyId::F3DEX, 0, false},  // 28
    {"F3DEX 1.23", GBIFamilyId::F3DEX, 0, false},  // 29
    {"F3DEX 1.23 (Variant)", GBIFamilyId::F3DEX, 0, false},  // 30
    {"F3DLX 1.23", GBIFamilyId::F3DEX, 0, false},  // 31
    {"F3DLX 1.23 (Variant)", GBIFamilyId::F3DEX, 0, false},  // 32
    {"F3DLX 1.23.Rej", GBIFamilyId::F3DEX, 0, false},  // 33
    {"F3DLX 1.23.Rej (Variant)", GBIFamilyId::F3DEX, 0, false},  // 34
    {"F3DLP 1.23.Rej", GBIFamilyId::F3DEX, 0, false},  // 35
    {"F3DTEX/A 1.23", GBIFamilyId::None, 0, false},  // 36
    {"F3DEX.NoN 0.96", GBIFamilyId::F3DEX, kNoNFlag, false},  // 37
    {"F3DEX.NoN 1.00", GBIFamilyId::F3DEX, kNoNFlag, false},  // 38
    {"F3DLX.NoN 1.00", GBIFamilyId::F3DEX, kNoNFlag, false},  // 39
    {"F3DEX.NoN 1.21", GBIFamilyId::F3DEX, kNoNFlag, false},  // 40
    {"F3DEX.NoN 1.21 (Variant)", GBIFamilyId::F3DEX, kNoNFlag, false},  // 41
    {"F3DLX.NoN 1.21", GBIFamilyId::F3DEX, kNoNFlag, false},  // 42
    {"F3DEX.NoN 1.22", GBIFamilyId::F3DEX, kNoNFlag, false},  // 43
    {"F3DEX.NoN 1.22 (Variant)", GBIFamilyId::F3DEX, kNoNFlag, false},  // 44
    {"F3DEX.NoN 1.23", GBIFamilyId::F3DEX, kNoNFlag, false},  // 45
    {"F3DEX.NoN 1.23 (Variant)", GBIFamilyId::F3DEX, kNoNFlag, false},  // 46
    {"F3DLX.NoN 1.23", GBIFamilyId::F3DEX, kNoNFlag, false},  // 47
    {"F3DLX.NoN 1.23 (Variant)", GBIFamilyId::F3DEX, kNoNFlag, false},  // 48
    {"F3DEX2.fifo 2.03", GBIFamilyId::F3DEX2, 0, false},  // 49
    {"F3DLX2.fifo 2.03.Rej", GBIFamilyId::F3DEX2, 0, false},  // 50
    {"F3DFLX2.fifo 2.03F.ReJ", GBIFamilyId::None, 0, false},  // 51
    {"F3DEX2.fifo 2.04", GBIFamilyId::F3DEX2, 0, false},  // 52
    {"F3DEX2.fifo 2.04H", GBIFamilyId::F3DEX2, kHFlag, false},  // 53
    {"F3DEX2.fifo 2.05", GBIFamilyId::F3DEX2, 0, false},  // 54
    {"F3DEX2.fifo 2.05.Rej", GBIFamilyId::F3DEX2, 0, false},  // 55
    {"F3DLX2.fifo 2.05.Rej", GBIFamilyId::F3DEX2, 0, false},  // 56
    {"F3DAM2.fifo 2.05", GBIFamilyId::None, 0, false},  // 57
    {"F3DEX2.fifo 2.06", GBIFamilyId::F3DEX2, 0, false},  // 58
    {"F3DEX2.fifo 2.06.Rej", GBIFamilyId::F3DEX2, 0, false},  // 59
    {"F3DLX2.fifo 2.06.Rej", GBIFamilyId::F3DEX2, 0, false},  // 60
    {"F3DEX2.fifo 2.07", GBIFamilyId::F3DEX2, 0, false},  // 61
    {"F3DEX2.fifo 2.08", GBIFamilyId::F3DEX2, 0, false},  // 62
    {"F3DEX2.fifo 2.08.Rej", GBIFamilyId::F3DEX2, 0, false},  // 63
    {"F3DLX2.fifo 2.08.Rej", GBIFamilyId::F3DEX2, 0, false},  // 64
    {"F3DEX2.fifo 2.08, build of one title", GBIFamilyId::None, 0, false},  // 65
    {"F3DEX2.fifo 2.08 (POSLIGHT)", GBIFamilyId::F3DEX2, 0, true},  // 66
    {"F3DEX2.xbus 2.05", GBIFamilyId::F3DEX2, 0, false},  // 67
    {"F3DEX2.xbus 2.07", GBIFamilyId::F3DEX2, 0, false},  // 68
    {"F3DLX2.xbus 2.07.Rej", GBIFamilyId::F3DEX2, 0, false},  // 69
    {"F3DEX2.xbus 2.08", GBIFamilyId::F3DEX2, 0, false},  // 70
    {"F3DLX2.xbus 2.08.Rej", GBIFamilyId::F3DEX2, 0, false},  // 71
    {"F3DEX2.NoN.fifo 2.03", GBIFamilyId::F3DEX2, kNoNFlag, false},  // 72
    {"F3DEX2.NoN.fifo 2.04", GBIFamilyId::F3DEX2, kNoNFlag, false},  // 73
    {"F3DEX2.NoN.fifo 2.05", GBIFamilyId::F3DEX2, kNoNFlag, false},  // 74
    {"F3DEX2.NoN.fifo 2.05, build of one maker", GBIFamilyId::None, kNoNFlag, false},  // 75
    {"F3DEX2.NoN.fifo 2.06", GBIFamilyId::F3DEX2, kNoNFlag, false},  // 76
    {"F3DEX2.NoN.fifo 2.07", GBIFamilyId::F3DEX2, kNoNFlag, false},  // 77
    {"F3DEX2.NoN.fifo 2.08", GBIFamilyId::F3DEX2, kNoNFlag, false},  // 78
    {"F3DEX2.NoN.fifo 2.08H", GBIFamilyId::F3DEX2, kNoNFlag | kHFlag, false},  // 79
    {"F3DEX2.NoN.xbus 2.06", GBIFamilyId::F3DEX2, kNoNFlag, false},  // 80
    {"F3DEX2.NoN.xbus 2.08", GBIFamilyId::F3DEX2, kNoNFlag, false},  // 81
    {"F3DZEX2.NoN.fifo 2.06H", GBIFamilyId::F3DZEX2, kNoNFlag, false},  // 82
    {"F3DZEX2.NoN.fifo 2.08I", GBIFamilyId::F3DZEX2, kNoNFlag, true},  // 83
    {"F3DZEX2.NoN.fifo 2.08J", GBIFamilyId::F3DZEX2, kNoNFlag, true},  // 84
    {"2.0H, 02-12-97 (S2D)", GBIFamilyId::None, 0, false},  // 85
    {"2.0H, 02-12-97 (S2D Variant)", GBIFamilyId::None, 0, false},  // 86
    {"2.0H, 02-12-97 (S2D.fifo)", GBIFamilyId::None, 0, false},  // 87
    {"2.0H, 02-12-97 (S2D.fifo Variant)", GBIFamilyId::None, 0, false},  // 88
    {"S2DEX 1.03", GBIFamilyId::S2DEX, 0, false},  // 89
    {"S2DEX 1.05", GBIFamilyId::S2DEX, 0, false},  // 90
    {"S2DEX 1.06", GBIFamilyId::S2DEX, 0, false},  // 91
    {"S2DEX 1.07", GBIFamilyId::S2DEX, 0, false},  // 92
    {"S2DEX2.fifo 2.04", GBIFamilyId::S2DEX2, 0, false},  // 93
    {"S2DEX2.fifo 2.05", GBIFamilyId::S2DEX2, 0, false},  // 94
    {"S2DEX2.fifo 2.05 [Safe]", GBIFamilyId::S2DEX2, 0, false},  // 95
    {"S2DEX2.fifo 2.06", GBIFamilyId::S2DEX2, 0, false},  // 96
    {"S2DEX2.fifo 2.07", GBIFamilyId::S2DEX2, 0, false},  // 97
    {"S2DEX2.fifo 2.08", GBIFamilyId::S2DEX2, 0, false},  // 98
    {"S2DEX2.xbus 2.06", GBIFamilyId::S2DEX2, 0, false},  // 99
    {"S2DEX2.xbus 2.08", GBIFamilyId::S2DEX2, 0, false},  // 100
    {"L3D 2.0D, 04-01-96, build of one title", GBIFamilyId::None, 0, false},  // 101
    {"L3DEX 1.00", GBIFamilyId::None, 0, false},  // 102
    {"L3DEX 1.21", GBIFamilyId::None, 0, false},  // 103
    {"L3DEX 1.23", GBIFamilyId::None, 0, false},  // 104
    {"L3DEX 1.23 (Variant)", GBIFamilyId::None, 0, false},  // 105
    {"L3DEX2.fifo 2.05", GBIFamilyId::L3DEX2, 0, false},  // 106
    {"L3DEX2.fifo 2.05, build of one maker", GBIFamilyId::None, 0, false},  // 107
    {"L3DEX2.fifo 2.08", GBIFamilyId::L3DEX2, 0, false},  // 108
    {"ZSortp 0.33", GBIFamilyId::None, 0, false},  // 109
}};

// Rows run in ascending prefix length, and each record appears in exactly one of them. Several
// rows can have the same length, so length alone does not identify a build: 0x1390 covers eight
// rows that differ by digest. A row with several pointers means that those builds have the same
// text prefix. For example, a match on the known digest at 0x1400 leaves records 1, 2 and 3, which
// the data table then holds in three separate rows. The split matters for behaviour as well as for
// the label: records 52 and 53 share a text row, yet 53 alone of the two carries kHFlag.
std::vector<UcodeHashEntry> ucodeTextDatabase = {
    {0xEA0, kUnknownDigest, {&ucodeRecords[85]}},
    {0xEA0, kUnknownDigest, {&ucodeRecords[86]}},
    {0xED0, kUnknownDigest, {&ucodeRecords[87]}},
    {0xED0, kUnknownDigest, {&ucodeRecords[88]}},
    {0xF68, kUnknownDigest, {&ucodeRecords[102]}},
    {0xFA8, kUnknownDigest, {&ucodeRecords[101]}},
    {0xFF0, kUnknownDigest, {&ucodeRecords[103]}},
    {0xFF0, kUnknownDigest, {&ucodeRecords[104]}},
    {0xFF0, kUnknownDigest, {&ucodeRecords[105]}},
    {0x10B0, kUnknownDigest, {&ucodeRecords[109]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[50]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[51]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[55]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[56]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[57]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[59]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[60]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[63]}},
    {0x1188, kUnknownDigest, {&ucodeRecords[64]}},
    {0x1190, kUnknownDigest, {&ucodeRecords[106]}},
    {0x1190, kUnknownDigest, {&ucodeRecords[107]}},
    {0x1190, kUnknownDigest, {&ucodeRecords[108]}},
    {0x1198, kUnknownDigest, {&ucodeRecords[69]}},
    {0x1198, kUnknownDigest, {&ucodeRecords[71]}},
    {0x1230, kUnknownDigest, {&ucodeRecords[21]}},
    {0x1370, kUnknownDigest, {&ucodeRecords[49]}},
    {0x1370, kUnknownDigest, {&ucodeRecords[72]}},
    {0x1378, kUnknownDigest, {&ucodeRecords[65]}},
    {0x1390, kUnknownDigest, {&ucodeRecords[52], &ucodeRecords[53]}},
    {0x1390, kUnknownDigest, {&ucodeRecords[54], &ucodeRecords[58]}},
    {0x1390, kUnknownDigest, {&ucodeRecords[61], &ucodeRecords[62]}},
    {0x1390, kUnknownDigest, {&ucodeRecords[73], &ucodeRecords[74]}},
    {0x1390, kUnknownDigest, {&ucodeRecords[75]}},
    {0x1390, kUnknownDigest, {&ucodeRecords[76], &ucodeRecords[77]}},
    {0x1390, kUnknownDigest, {&ucodeRecords[78], &ucodeRecords[79]}},
    {0x1390, kUnknownDigest, {&ucodeRecords[82]}},
    {0x13A0, kUnknownDigest, {&ucodeRecords[20]}},
    {0x13A0, kUnknownDigest, {&ucodeRecords[22]}},
    {0x13A0, kUnknownDigest, {&ucodeRecords[67]}},
    {0x13A0, kUnknownDigest, {&ucodeRecords[68]}},
    {0x13A0, kUnknownDigest, {&ucodeRecords[70]}},
    {0x13A0, kUnknownDigest, {&ucodeRecords[80]}},
    {0x13A0, kUnknownDigest, {&ucodeRecords[81]}},
    {0x13C0, kUnknownDigest, {&ucodeRecords[37]}},
    {0x13C0, kUnknownDigest, {&ucodeRecords[38]}},
    {0x13C8, kUnknownDigest, {&ucodeRecords[27]}},
    {0x13C8, kUnknownDigest, {&ucodeRecords[35]}},
    {0x13D0, kUnknownDigest, {&ucodeRecords[26]}},
    {0x13D0, kUnknownDigest, {&ucodeRecords[33]}},
    {0x13D0, kUnknownDigest, {&ucodeRecords[34]}},
    {0x13E0, kUnknownDigest, {&ucodeRecords[18]}},
    {0x13E8, kUnknownDigest, {&ucodeRecords[39]}},
    {0x13F8, kUnknownDigest, {&ucodeRecords[5]}},
    {0x13F8, kUnknownDigest, {&ucodeRecords[7]}},
    {0x13F8, kUnknownDigest, {&ucodeRecords[11]}},
    {0x13F8, kUnknownDigest, {&ucodeRecords[13]}},
    {0x1400, 0x34EAA6E921BCF1B2ull, {&ucodeRecords[1], &ucodeRecords[2], &ucodeRecords[3]}},
    {0x1400, kUnknownDigest, {&ucodeRecords[14]}},
    {0x1408, kUnknownDigest, {&ucodeRecords[0]}},
    {0x1408, kUnknownDigest, {&ucodeRecords[4]}},
    {0x1408, kUnknownDigest, {&ucodeRecords[12]}},
    {0x1410, kUnknownDigest, {&ucodeRecords[19]}},
    {0x1418, kUnknownDigest, {&ucodeRecords[8]}},
    {0x1418, kUnknownDigest, {&ucodeRecords[10]}},
    {0x1418, kUnknownDigest, {&ucodeRecords[16]}},
    {0x1420, kUnknownDigest, {&ucodeRecords[15]}},
    {0x1428, kUnknownDigest, {&ucodeRecords[6]}},
    {0x1428, kUnknownDigest, {&ucodeRecords[9]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[17]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[23], &ucodeRecords[24]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[25]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[28]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[29], &ucodeRecords[30]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[31], &ucodeRecords[32]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[36]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[40], &ucodeRecords[41]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[42]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[43]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[45], &ucodeRecords[46]}},
    {0x1430, kUnknownDigest, {&ucodeRecords[47], &ucodeRecords[48]}},
    {0x14B0, kUnknownDigest, {&ucodeRecords[44]}},
    {0x1630, kUnknownDigest, {&ucodeRecords[66]}},
    {0x1630, kUnknownDigest, {&ucodeRecords[83]}},
    {0x1630, kUnknownDigest, {&ucodeRecords[84]}},
    {0x17E0, kUnknownDigest, {&ucodeRecords[89]}},
    {0x17E0, kUnknownDigest, {&ucodeRecords[90]}},
    {0x17E0, kUnknownDigest, {&ucodeRecords[91]}},
    {0x17E0, kUnknownDigest, {&ucodeRecords[92]}},
    {0x18C0, kUnknownDigest, {&ucodeRecords[93]}},
    {0x18C0, 0x7F6DEA6A33FF67BDull, {&ucodeRecords[94], &ucodeRecords[96], &ucodeRecords[97]}},
    {0x18C0, kUnknownDigest, {&ucodeRecords[95]}},
    {0x18C0, kUnknownDigest, {&ucodeRecords[98]}},
    {0x18D0, kUnknownDigest, {&ucodeRecords[99]}},
    {0x18D0, kUnknownDigest, {&ucodeRecords[100]}},
};

// Follows the same layout and ordering as the text table, again with each record in exactly one
// row, but the groups differ, which is what makes the second lookup useful. Records 49 and 72
// share a data row although 72 alone of the two has kNoNFlag; their separate text rows at 0x1370
// tell them apart. Likewise the known digest at 0xFC0 leaves records 85 and 86, which have
// separate text rows at 0xEA0. When merging rows after a digest becomes known, check that the
// merged records do not also share a text row, or the pair of matches becomes ambiguous.
std::vector<UcodeHashEntry> ucodeDataDatabase = {
    {0x390, kUnknownDigest, {&ucodeRecords[93]}},
    {0x390, kUnknownDigest, {&ucodeRecords[94]}},
    {0x390, kUnknownDigest, {&ucodeRecords[95]}},
    {0x390, kUnknownDigest, {&ucodeRecords[96]}},
    {0x390, kUnknownDigest, {&ucodeRecords[97]}},
    {0x390, kUnknownDigest, {&ucodeRecords[98]}},
    {0x390, kUnknownDigest, {&ucodeRecords[99]}},
    {0x390, kUnknownDigest, {&ucodeRecords[100]}},
    {0x3B0, kUnknownDigest, {&ucodeRecords[51]}},
    {0x3C0, kUnknownDigest, {&ucodeRecords[89]}},
    {0x3C0, kUnknownDigest, {&ucodeRecords[90]}},
    {0x3C0, kUnknownDigest, {&ucodeRecords[91]}},
    {0x3C0, kUnknownDigest, {&ucodeRecords[92]}},
    {0x3F0, kUnknownDigest, {&ucodeRecords[106]}},
    {0x3F0, kUnknownDigest, {&ucodeRecords[107]}},
    {0x3F0, kUnknownDigest, {&ucodeRecords[108]}},
    {0x400, kUnknownDigest, {&ucodeRecords[109]}},
    {0x410, kUnknownDigest, {&ucodeRecords[50]}},
    {0x410, kUnknownDigest, {&ucodeRecords[55]}},
    {0x410, kUnknownDigest, {&ucodeRecords[56]}},
    {0x410, kUnknownDigest, {&ucodeRecords[59]}},
    {0x410, kUnknownDigest, {&ucodeRecords[60]}},
    {0x410, kUnknownDigest, {&ucodeRecords[63]}},
    {0x410, kUnknownDigest, {&ucodeRecords[64]}},
    {0x410, kUnknownDigest, {&ucodeRecords[69]}},
    {0x410, kUnknownDigest, {&ucodeRecords[71]}},
    {0x420, kUnknownDigest, {&ucodeRecords[49], &ucodeRecords[72]}},
    {0x420, kUnknownDigest, {&ucodeRecords[52]}},
    {0x420, kUnknownDigest, {&ucodeRecords[53]}},
    {0x420, kUnknownDigest, {&ucodeRecords[54]}},
    {0x420, kUnknownDigest, {&ucodeRecords[58]}},
    {0x420, kUnknownDigest, {&ucodeRecords[61]}},
    {0x420, kUnknownDigest, {&ucodeRecords[62]}},
    {0x420, kUnknownDigest, {&ucodeRecords[65]}},
    {0x420, kUnknownDigest, {&ucodeRecords[66]}},
    {0x420, kUnknownDigest, {&ucodeRecords[67]}},
    {0x420, kUnknownDigest, {&ucodeRecords[68]}},
    {0x420, kUnknownDigest, {&ucodeRecords[70]}},
    {0x420, kUnknownDigest, {&ucodeRecords[73]}},
    {0x420, kUnknownDigest, {&ucodeRecords[74]}},
    {0x420, kUnknownDigest, {&ucodeRecords[75]}},
    {0x420, kUnknownDigest, {&ucodeRecords[76]}},
    {0x420, kUnknownDigest, {&ucodeRecords[77]}},
    {0x420, kUnknownDigest, {&ucodeRecords[78]}},
    {0x420, kUnknownDigest, {&ucodeRecords[79]}},
    {0x420, kUnknownDigest, {&ucodeRecords[80]}},
    {0x420, kUnknownDigest, {&ucodeRecords[81]}},
    {0x420, kUnknownDigest, {&ucodeRecords[82]}},
    {0x420, kUnknownDigest, {&ucodeRecords[83]}},
    {0x420, kUnknownDigest, {&ucodeRecords[84]}},
    {0x430, kUnknownDigest, {&ucodeRecords[57]}},
    {0x800, kUnknownDigest, {&ucodeRecords[0]}},
    {0x800, kUnknownDigest, {&ucodeRecords[1]}},
    {0x800, kUnknownDigest, {&ucodeRecords[2]}},
    {0x800, kUnknownDigest, {&ucodeRecords[3]}},
    {0x800, kUnknownDigest, {&ucodeRecords[5]}},
    {0x800, kUnknownDigest, {&ucodeRecords[6]}},
    {0x800, kUnknownDigest, {&ucodeRecords[7]}},
    {0x800, kUnknownDigest, {&ucodeRecords[8]}},
    {0x800, kUnknownDigest, {&ucodeRecords[9]}},
    {0x800, kUnknownDigest, {&ucodeRecords[10]}},
    {0x800, kUnknownDigest, {&ucodeRecords[11]}},
    {0x800, 0x276AC049785A7E70ull, {&ucodeRecords[12], &ucodeRecords[4]}},
    {0x800, kUnknownDigest, {&ucodeRecords[13]}},
    {0x800, kUnknownDigest, {&ucodeRecords[14]}},
    {0x800, kUnknownDigest, {&ucodeRecords[15]}},
    {0x800, kUnknownDigest, {&ucodeRecords[16]}},
    {0x800, kUnknownDigest, {&ucodeRecords[17]}},
    {0x800, kUnknownDigest, {&ucodeRecords[18], &ucodeRecords[20]}},
    {0x800, kUnknownDigest, {&ucodeRecords[19]}},
    {0x800, kUnknownDigest, {&ucodeRecords[21]}},
    {0x800, kUnknownDigest, {&ucodeRecords[22]}},
    {0x800, kUnknownDigest, {&ucodeRecords[23]}},
    {0x800, kUnknownDigest, {&ucodeRecords[24]}},
    {0x800, kUnknownDigest, {&ucodeRecords[25]}},
    {0x800, kUnknownDigest, {&ucodeRecords[26]}},
    {0x800, kUnknownDigest, {&ucodeRecords[27]}},
    {0x800, kUnknownDigest, {&ucodeRecords[28]}},
    {0x800, kUnknownDigest, {&ucodeRecords[29]}},
    {0x800, kUnknownDigest, {&ucodeRecords[30]}},
    {0x800, kUnknownDigest, {&ucodeRecords[31]}},
    {0x800, kUnknownDigest, {&ucodeRecords[32]}},
    {0x800, kUnknownDigest, {&ucodeRecords[33]}},
    {0x800, kUnknownDigest, {&ucodeRecords[34]}},
    {0x800, kUnknownDigest, {&ucodeRecords[35]}},
    {0x800, kUnknownDigest, {&ucodeRecords[36]}},
    {0x800, kUnknownDigest, {&ucodeRecords[37], &ucodeRecords[38]}},
    {0x800, kUnknownDigest, {&ucodeRecords[39]}},
    {0x800, kUnknownDigest, {&ucodeRecords[40]}},
    {0x800, kUnknownDigest, {&ucodeRecords[41]}},
    {0x800, kUnknownDigest, {&ucodeRecords[42]}},
    {0x800, kUnknownDigest, {&ucodeRecords[43]}},
    {0x800, kUnknownDigest, {&ucodeRecords[44]}},
    {0x800, kUnknownDigest, {&ucodeRecords[45]}},
    {0x800, kUnknownDigest, {&ucodeRecords[46]}},
    {0x800, kUnknownDigest, {&ucodeRecords[47]}},
    {0x800, kUnknownDigest, {&ucodeRecords[48]}},
    {0x800, kUnknownDigest, {&ucodeRecords[101]}},
    {0x800, kUnknownDigest, {&ucodeRecords[102]}},
    {0x800, kUnknownDigest, {&ucodeRecords[103]}},
    {0x800, kUnknownDigest, {&ucodeRecords[104]}},
    {0x800, kUnknownDigest, {&ucodeRecords[105]}},
    {0xFC0, 0xDC8A6B7535C3EC67ull, {&ucodeRecords[85], &ucodeRecords[86]}},
    {0xFC0, kUnknownDigest, {&ucodeRecords[87]}},
    {0xFC0, kUnknownDigest, {&ucodeRecords[88]}},
};

}  // namespace Opal
