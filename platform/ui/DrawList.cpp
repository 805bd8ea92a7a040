/*
 * Collects triangles in the order they are added, appending to the last batch while the texture
 * stays the same. Both adders shift their indices by the number of vertices already in the batch.
 */
#include "platform/ui/DrawList.h"

namespace zp {

DrawBatch& DrawList::Batch(TextureId texture) {
    // Only the last batch is compared, so textures 1, 2, 1 give three batches and draw order
    // holds.
    if (m_batches.empty() || m_batches.back().texture != texture) {
        m_batches.emplace_back();
        m_batches.back().texture = texture;
    }
    return m_batches.back();
}

void DrawList::AddQuad(TextureId texture, const Vec2 corners[4], const Vec2 uvs[4], Color color) {
    DrawBatch& b = Batch(texture);
    const int base = static_cast<int>(b.vertices.size());
    for (int i = 0; i < 4; ++i) b.vertices.push_back({corners[i], color, uvs[i]});
    // With 4 vertices already there, this adds 4, 5, 6, 4, 6, 7.
    for (int i : {0, 1, 2, 0, 2, 3}) b.indices.push_back(base + i);
}

void DrawList::AddMesh(TextureId texture, const std::vector<UiVertex>& vertices, const std::vector<int>& indices) {
    DrawBatch& b = Batch(texture);
    const int base = static_cast<int>(b.vertices.size());
    b.vertices.insert(b.vertices.end(), vertices.begin(), vertices.end());
    for (int i : indices) b.indices.push_back(base + i);
}

int DrawList::TriangleCount() const {
    int n = 0;
    for (const auto& b : m_batches) n += static_cast<int>(b.indices.size() / 3);
    return n;
}

} // namespace zp
