#pragma once
// The pictures of the adapters wherever a window lists them: one per adapter
// type group (the type table's image index 0..5), the gateway and the base
// membership, drawn alike in the main window's list, the scheme tree, the
// base-limits grid and the link test.
#include <QIcon>

inline constexpr int kAdapterTypeImages = 6;
inline constexpr int kGatewayImage = 11;
inline constexpr int kBaseMemberImage = 13;

// The picture of an image index (types 0..5, the gateway, the base
// membership); none for another index.
QIcon AdapterImage(int Index);
