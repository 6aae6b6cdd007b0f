/*
 * Replays a heap-based Huffman construction to derive code lengths from symbol counts. Each symbol
 * with a nonzero count becomes a leaf in a node pool. TreeBuilder merges the two smallest nodes,
 * ordered by weight and then by subtree depth, until a root remains, and records the order in
 * which nodes left the heap. assign_depths then reads each leaf's depth from the tree. When a
 * depth exceeds max_bits, limit_lengths rebalances the length histogram and hands out lengths in
 * that removal order.
 */
#include "deflate/huffman_calc.h"

#include <algorithm>

#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

struct Node {
  std::uint32_t weight;
  int depth;
  int symbol;  // -1 for an internal node
  std::size_t left = 0;
  std::size_t right = 0;
};

// Builds the tree over a heap of node indexes into `pool`.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::vector<Node>& pool) : pool_(pool) {}

  // Needs at least two nodes. Each step pops the smallest node x, takes the new top y without
  // popping it, and puts their join in y's place. As a result, each node except the root enters
  // `removed` exactly once, in order of removal.
  std::size_t build(std::vector<std::size_t>& removed) {
    for (std::size_t i = 0; i < pool_.size(); ++i) heap_.push_back(i);
    for (std::size_t i = heap_.size() / 2; i-- > 0;) sift_down(i);
    for (;;) {
      const std::size_t x = heap_.front();
      heap_.front() = heap_.back();
      heap_.pop_back();
      sift_down(0);
      const std::size_t y = heap_.front();
      removed.push_back(x);
      removed.push_back(y);
      const std::size_t joined = join(x, y);
      if (heap_.size() == 1) return joined;
      heap_.front() = joined;
      sift_down(0);
    }
  }

 private:
  // The lighter node wins, and at equal weight the shallower subtree wins. A node with equal
  // weight and equal depth also counts as smaller, so sift_down stops on a full tie.
  bool smaller(std::size_t a, std::size_t b) const {
    const Node& na = pool_[a];
    const Node& nb = pool_[b];
    return na.weight < nb.weight || (na.weight == nb.weight && na.depth <= nb.depth);
  }

  void sift_down(std::size_t i) {
    const std::size_t moving = heap_[i];
    for (;;) {
      const std::size_t left = 2 * i + 1;
      if (left >= heap_.size()) break;
      const std::size_t right = left + 1;
      // On a full tie the right child wins.
      const std::size_t child = right < heap_.size() && smaller(heap_[right], heap_[left]) ? right : left;
      if (smaller(moving, heap_[child])) break;
      heap_[i] = heap_[child];
      i = child;
    }
    heap_[i] = moving;
  }

  std::size_t join(std::size_t x, std::size_t y) {
    pool_.push_back({pool_[x].weight + pool_[y].weight, std::max(pool_[x].depth, pool_[y].depth) + 1, -1, y, x});
    return pool_.size() - 1;
  }

  std::vector<Node>& pool_;
  std::vector<std::size_t> heap_;
};

void assign_depths(const std::vector<Node>& pool, std::size_t root, std::vector<std::uint8_t>& lengths,
                   std::vector<int>& depths) {
  std::vector<std::pair<std::size_t, int>> pending{{root, 0}};
  while (!pending.empty()) {
    const auto [index, depth] = pending.back();
    pending.pop_back();
    const Node& node = pool[index];
    if (node.symbol >= 0) {
      depths[node.symbol] = depth;
      continue;
    }
    pending.push_back({node.left, depth + 1});
    pending.push_back({node.right, depth + 1});
  }
  for (std::size_t s = 0; s < lengths.size(); ++s) lengths[s] = static_cast<std::uint8_t>(std::min(depths[s], 255));
}

// Moves leaves deeper than max_bits up: the histogram is rebalanced, then the leaves take lengths in the
// order they left the heap, the lightest first, from max_bits down.
void limit_lengths(const std::vector<Node>& pool, const std::vector<std::size_t>& removed,
                   const std::vector<int>& depths, std::vector<std::uint8_t>& lengths, int max_bits) {
  std::vector<int> histogram(static_cast<std::size_t>(max_bits) + 1, 0);
  int over = 0;
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    ++histogram[std::min(depths[s], max_bits)];
    if (depths[s] > max_bits) ++over;  // only leaves have depths; deep internal nodes are not counted
  }
  // Each pass takes a leaf at the deepest length below max_bits and turns it into a node with two
  // leaves one level deeper, then drops one leaf from max_bits. With max_bits 15 and a leaf at 14,
  // histogram[14] loses one, histogram[15] gains one net, and two overflowing leaves are absorbed.
  while (over > 0) {
    int b = max_bits - 1;
    while (b >= 0 && histogram[b] == 0) --b;
    check_internal(b >= 0, "no length left to split");
    --histogram[b];
    histogram[b + 1] += 2;
    --histogram[max_bits];
    over -= 2;
  }
  int length = max_bits;
  // Leaves left the heap lightest first, so they take the longest lengths as the histogram drains
  // from max_bits downward; internal nodes are skipped.
  for (const std::size_t index : removed) {
    const Node& node = pool[index];
    if (node.symbol < 0) continue;
    while (length > 0 && histogram[length] == 0) --length;
    lengths[node.symbol] = static_cast<std::uint8_t>(length);
    --histogram[length];
  }
}

}  // namespace

std::vector<std::uint8_t> calc_huffman_bit_lengths(std::span<const std::uint16_t> counts, int max_bits) {
  std::vector<Node> pool;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    if (counts[s] != 0) pool.push_back({counts[s], 0, static_cast<int>(s)});
  }
  // With zero or one used symbol, a two-symbol code comes back. If only symbol 5 is used, the
  // result is {1, 0, 0, 0, 0, 1}; with no symbol used, or only symbol 0, it is {1, 1}.
  if (pool.size() < 2) {
    const std::size_t last = pool.empty() ? 0 : static_cast<std::size_t>(pool.front().symbol);
    if (last == 0) return {1, 1};
    std::vector<std::uint8_t> lengths(last + 1, 0);
    lengths[0] = 1;
    lengths[last] = 1;
    return lengths;
  }
  // The pool still holds only leaves, in symbol order, so its last entry is the highest used
  // symbol. This must run before build, which appends joined nodes to the pool.
  std::vector<std::uint8_t> lengths(static_cast<std::size_t>(pool.back().symbol) + 1, 0);
  std::vector<std::size_t> removed;
  const std::size_t root = TreeBuilder(pool).build(removed);
  std::vector<int> depths(lengths.size(), 0);
  assign_depths(pool, root, lengths, depths);
  if (std::any_of(depths.begin(), depths.end(), [&](int d) { return d > max_bits; })) {
    limit_lengths(pool, removed, depths, lengths, max_bits);
  }
  return lengths;
}

}  // namespace deflate_rebuild
