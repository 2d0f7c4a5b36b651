// Compact JSON text of a value, written in pieces so a large document never
// needs a second full copy in memory and can stream to a file. The text is the
// same as the JSON library's compact dump (numbers, escapes, key order).
#pragma once

#include <expected>
#include <string>

#include "core/storage/document_store.h"
#include "core/storage/file_ops.h"

namespace verbix::storage {

// Hands the text to `write` in pieces of about `piece_size` bytes. Fails on a
// string that is not valid UTF-8, on a value nested deeper than
// kMaxDocumentDepth, or with the writer's own error.
std::expected<void, std::string> write_compact_json(const json& value, const ChunkWriter& write,
                                                    std::size_t piece_size = 1 << 20);

// The whole text at once.
std::expected<std::string, std::string> compact_json(const json& value);

}  // namespace verbix::storage
