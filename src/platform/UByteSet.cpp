#include "platform/UByteSet.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

size_t TByteSet::FindFirst(std::string_view text, size_t pos) const {
    const char* data = text.data();
    const size_t size = text.size();
#if defined(__SSE2__)
    if (namedCount_ <= kMaxNamed) {
        // Unused slots repeat a named byte (or never match when there is none).
        __m128i named[kMaxNamed];
        for (int i = 0; i < kMaxNamed; ++i) {
            char c = namedCount_ == 0 ? '\0' : named_[i < namedCount_ ? i : 0];
            named[i] = _mm_set1_epi8(c);
        }
        const bool testNamed = namedCount_ > 0;
        const __m128i controlMax = _mm_set1_epi8(0x1F);
        for (; pos + 16 <= size; pos += 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
            __m128i hit = _mm_setzero_si128();
            if (anyControl_)  // unsigned block <= 0x1F
                hit = _mm_cmpeq_epi8(_mm_min_epu8(block, controlMax), block);
            if (testNamed) {
                for (int i = 0; i < kMaxNamed; ++i)
                    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, named[i]));
            }
            if (_mm_movemask_epi8(hit) == 0) continue;
            // A candidate: not every control needs to be a member, so confirm by table.
            for (size_t at = pos; at < pos + 16; ++at)
                if (members_[static_cast<unsigned char>(data[at])]) return at;
        }
    }
#endif
    while (pos < size && !members_[static_cast<unsigned char>(data[pos])]) ++pos;
    return pos;
}
