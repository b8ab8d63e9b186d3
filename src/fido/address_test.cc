/*
 * Checks address splitting, number reading and system naming with tables of texts. Each splitting
 * row goes through both SplitAddress and SplitAddressViews, so the two must agree. The SystemOf
 * rows include texts that splitting accepts and the strict reading refuses.
 */
#include "fido/address.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

TEST(SplitAddressTest, PartsOfAddressTexts) {
  struct Case {
    const char* text;
    const char* zone;
    const char* net;
    const char* node;
    const char* point;
  };
  // "1:234/56." has a point that was written but is empty, unlike the "0" of a text without one.
  // In ":1/2" the search for the colon starts after the first character, so a leading colon does
  // not count.
  const Case kCases[] = {
      {"1:234/56", "1", "234", "56", "0"},
      {"2:250/101.7", "2", "250", "101", "7"},
      {"1:234/56.0@fidonet", "1", "234", "56", "0"},
      {"  2:250/12.3  ", "2", "250", "12", "3"},
      // A domain is recognised only after a point part.
      {"1:234/56@fidonet", "1", "234", "56@fidonet", "0"},
      {"1:234/56.", "1", "234", "56", ""},
      {"234/56", "", "", "", "0"},
      {"1:234", "", "", "", "0"},
      {"1:234/", "", "", "", "0"},
      {"1:", "", "", "", "0"},
      {":1/2", "", "", "", "0"},
      {"1:/2", "", "", "", "0"},
      {"", "", "", "", "0"},
  };
  for (const Case& c : kCases) {
    AddressParts parts = SplitAddress(c.text);
    EXPECT_EQ(parts.zone, c.zone) << c.text;
    EXPECT_EQ(parts.net, c.net) << c.text;
    EXPECT_EQ(parts.node, c.node) << c.text;
    EXPECT_EQ(parts.point, c.point) << c.text;
    const AddressPartViews views = SplitAddressViews(c.text);
    EXPECT_EQ(views.zone, c.zone) << c.text;
    EXPECT_EQ(views.net, c.net) << c.text;
    EXPECT_EQ(views.node, c.node) << c.text;
    EXPECT_EQ(views.point, c.point) << c.text;
  }
}

TEST(AddressNumberTest, WholeNumbersOfSixteenBitsOnly) {
  struct Case {
    const char* text;
    uint16_t number;
  };
  const Case kCases[] = {{"250", 250}, {"0", 0},   {"65535", 65535},  {"65536", 0}, {"-1", 0},
                         {"", 0},      {"12a", 0}, {"56@fidonet", 0}, {"007", 7},   {" 7", 0}};
  for (const Case& c : kCases) EXPECT_EQ(AddressNumber(c.text), c.number) << c.text;
}

TEST(SystemOfTest, AddressesNameTheSameSystemHoweverWritten) {
  struct Case {
    const char* text;
    std::optional<FidoAddress> system;  // with own zone 2
  };
  // Five digits are not enough to pass: 65535 is a zone and 65536 is not. In "1:234/56 1:234/57"
  // the node part is all that follows the first slash, so it is no number.
  const Case kCases[] = {
      {"1:234/56", FidoAddress{1, 234, 56, 0}},
      {"1:234/56.0", FidoAddress{1, 234, 56, 0}},
      {"1:234/56@fidonet", FidoAddress{1, 234, 56, 0}},
      {"1:234/56.7@fidonet", FidoAddress{1, 234, 56, 7}},
      {" 1:234/056 ", FidoAddress{1, 234, 56, 0}},
      {"234/56", FidoAddress{2, 234, 56, 0}},  // the own zone
      {"234/56.1@net", FidoAddress{2, 234, 56, 1}},
      {"65535:0/0", FidoAddress{65535, 0, 0, 0}},
      {"65536:1/1", std::nullopt},
      {"1:234/x", std::nullopt},
      {"1:234/56.", std::nullopt},
      {"1:234", std::nullopt},
      {"1:-2/3", std::nullopt},
      {"1:234/56 1:234/57", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(SystemOf(c.text, 2), c.system) << c.text;
  EXPECT_EQ(ZoneOf("2:250/1.0@fidonet"), 2);
  // SystemOf makes "0:" of the empty text, which has no net, so ZoneOf falls back to 0.
  EXPECT_EQ(ZoneOf(""), 0);
}

}  // namespace
}  // namespace quorv
