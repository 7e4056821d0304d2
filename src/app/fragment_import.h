#pragma once
// Appending another image's adapters and routes to the current image: every
// route of the fragment goes after the routes already there, with its frames
// copied into the current frame store, and every adapter is recreated by its
// type code, takes the fragment adapter's settings and is re-pointed to the
// new number of its route.
#include <string>
#include <vector>

#include "editions/image_limits.h"

class TAppContext;
class TOkv33042LKXEprom;
struct TServiceWindows;


// Merges Fragment into Current. RouteMap gets, for each fragment route, its
// index in Current. Refused (false, Error set, Current unchanged) when the
// adapters would exceed Current's adapter limit or the routes what an
// adapter record can address.
bool MergeFragment(TOkv33042LKXEprom& Current, const TOkv33042LKXEprom& Fragment, std::vector<int>& RouteMap,
                   std::string& Error);

// Loads the .map file FileName into a temporary controller and merges it into
// Current. False with Error set (Current unchanged) when the file cannot be
// taken or the merge is refused. The time-outs the steps in force cannot keep
// are then taken as the nearest they keep; Notice (when given) says which.
bool ImportFragmentFile(TOkv33042LKXEprom& Current, const std::string& FileName, std::string& Error,
                        std::string* Notice = nullptr);

// The command: asks for the .map file, imports it into the current
// controller's image and refreshes the controller panel.
void ImportFragmentAction(TAppContext& Context, const TServiceWindows& Windows);
