/*
 * Holds one process-wide set of merge-window functions; each installation replaces the whole
 * previous set.
 */
#include "data/MergeWindowLinks.h"

#include <utility>

namespace {

MergeWindowLinks& Links()
{
    static MergeWindowLinks links;
    return links;
}

}  // namespace

void SetMergeWindowLinks(MergeWindowLinks links)
{
    Links() = std::move(links);
}

const MergeWindowLinks& GetMergeWindowLinks()
{
    return Links();
}
