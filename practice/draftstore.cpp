/*
 * Keeps uploaded photos per draft number in a map, alongside a list of draft numbers ordered from
 * the most to the least recently added to. add creates a draft on first use and moves it to the
 * front of that list. It then evicts drafts from the back until both the draft count and the total
 * byte count fit. drop is the one place that removes a draft, and it keeps bytes_ and the list in
 * step with the map. Every public method but isDraftNumber takes the mutex; drop and touch expect
 * it to be held.
 */
#include "practice/draftstore.h"

#include <algorithm>
#include <cstdio>

namespace practice {

DraftStore::DraftStore() : random_(std::random_device{}()) {}

std::string DraftStore::newDraft()
{
    std::lock_guard lock(mutex_);
    char text[17];
    // The 64-bit random value, printed with zero padding, always fills the 16 digits, and the 17th
    // byte holds the terminating NUL. The mutex also guards the generator. The number is not
    // entered in the map: a draft exists only once a photo is added to it.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random_()));
    return text;
}

bool DraftStore::isDraftNumber(const std::string &text)
{
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::vector<PhotoInfo> DraftStore::photos(const std::string &draft) const
{
    std::lock_guard lock(mutex_);
    const auto it = drafts_.find(draft);
    return it == drafts_.end() ? std::vector<PhotoInfo>{} : it->second.infos;
}

std::optional<std::size_t> DraftStore::add(const std::string &draft, PhotoInfo info,
                                           std::string bytes)
{
    std::lock_guard lock(mutex_);
    // operator[] creates the draft on first use, so add accepts any number, including one that
    // newDraft never handed out.
    Draft &entry = drafts_[draft];
    touch(draft);
    // A full draft is still moved to the front of the recency list before being refused.
    if (entry.infos.size() >= maxPhotos) {
        return std::nullopt;
    }
    entry.size += bytes.size();
    bytes_ += bytes.size();
    entry.infos.push_back(std::move(info));
    entry.bytes.push_back(std::move(bytes));
    // The count is taken before eviction. The current draft sits at the front of recency_, so when
    // there is more than one draft it is never the one dropped. Example: adding to a 65th draft
    // drops the least recently used one, while a single draft over maxBytes is kept alone.
    const std::size_t count = entry.infos.size();
    // The draft just used is the most recent one; the oldest go first.
    while (drafts_.size() > maxDrafts || (bytes_ > maxBytes && recency_.size() > 1)) {
        drop(recency_.back());
    }
    return count;
}

std::optional<std::pair<PhotoInfo, std::string>> DraftStore::photo(const std::string &draft,
                                                                   std::size_t number) const
{
    std::lock_guard lock(mutex_);
    const auto it = drafts_.find(draft);
    // Numbers count from 1, so 0 or anything past the count gives none. The pair returned is a
    // copy of the stored info and bytes.
    if (it == drafts_.end() || number == 0 || number > it->second.infos.size()) {
        return std::nullopt;
    }
    return std::make_pair(it->second.infos[number - 1], it->second.bytes[number - 1]);
}

void DraftStore::discard(const std::string &draft)
{
    std::lock_guard lock(mutex_);
    drop(draft);
}

void DraftStore::reset()
{
    std::lock_guard lock(mutex_);
    drafts_.clear();
    recency_.clear();
    bytes_ = 0;
}

void DraftStore::drop(const std::string &draft)
{
    if (const auto it = drafts_.find(draft); it != drafts_.end()) {
        bytes_ -= it->second.size;
        drafts_.erase(it);
    }
    // The list entry is removed even when the map holds no such draft.
    recency_.remove(draft);
}

void DraftStore::touch(const std::string &draft)
{
    recency_.remove(draft);
    recency_.push_front(draft);
}

} // namespace practice
