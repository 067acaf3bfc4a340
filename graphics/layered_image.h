// Layered pictures: several part files named after one base name (a body and
// exchangeable expression parts, say) composed into one 32-bit picture. The
// parts are measured first (from the cache or from the first bytes of each
// file), the canvas is made once, and the parts are alpha-blended into it in
// position order, aligned on their base points.
#pragma once

class qnImageCache;
struct qnImageHandle;

// A new handle (one use, owned by the caller) with the composed picture. A
// parts without codes is loaded as one file. Null when the parts has no base
// name or no part can be measured.
qnImageHandle* LoadLayeredImage(qnImageCache& cache, const char* parts);
