// The spider module's script HTTP client: the one HTTP client that every script run of this
// module's script host fetches through, from the module's start to its exit.
//
// Thread safety: start and stop run on the thread that loads and unloads the module; script runs
// on other threads hold the client through the host's shared owner.
#pragma once

// Makes the client and hands it to the module's script host; nothing when it exists. Throws
// std::bad_alloc when memory runs out.
void StartSpiderScriptClient();
// Takes the client from the host and stops its requests (a script still fetching gets a failed
// request at once); the last holder destroys it, here when no script holds it, after waiting for
// its threads. Nothing when there is none.
void StopSpiderScriptClient();
