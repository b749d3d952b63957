#pragma once
// The items of a document as one byte string: the form the notes table keeps them in,
// so that saving a document writes one row (and its overflow pages) instead of a row
// per value in a b-tree of its own.
//
// Layout: for each item in order
//   position        varint
//   kind            1 byte: 1 text, 2 text list, 3 date-times, 4 raw
//   raw item type   varint (0 unless raw)
//   flags           varint
//   name            varint length (1 to 255), then its bytes
//   values          varint count, then for each a varint length and the bytes
//                   (text: its bytes; date-time: its LNDatetime text; raw: one value)
// A varint is an unsigned LEB128 number of at most 10 bytes.

#include "notes/lnapi/ln_item.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Puts the bytes of vItems, in that order, into *pRecord. False, with nothing made, when
// they would be more than nMaxBytes.
[[nodiscard]] bool PackItems(const std::vector<LNItem>& vItems, int64_t nMaxBytes, std::string* pRecord);

// Rebuilds the items from PackItems' bytes. Bytes that are not such a record (cut
// short, a length beyond the end, an unknown kind, a name that is empty or too long,
// an unreadable date-time, trailing bytes) give false; *pvItems is then unchanged.
[[nodiscard]] bool UnpackItems(std::string_view bytes, std::vector<LNItem>* pvItems);
