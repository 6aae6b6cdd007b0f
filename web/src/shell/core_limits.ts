// The limits the page shares with the core, defined once in the core (src/common/core_limits.json): the
// page's own search walk keeps the core's cap on hits and on the files it reads for a text, a write
// piece is as large as the core takes in one request, and the page holds no more of one file in its
// memory than the core hands over in one read.

import limits from '../../../src/common/core_limits.json';

export const SEARCH_HIT_LIMIT: number = limits.searchHits;
export const SEARCH_CONTENT_LIMIT: number = limits.searchContentBytes;
export const WRITE_PIECE_BYTES: number = limits.writePieceBytes;
export const HELD_FILE_BYTES: number = limits.heldFileBytes;
