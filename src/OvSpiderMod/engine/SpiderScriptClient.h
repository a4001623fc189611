// The spider module's script HTTP client: the one HTTP client that every script run of this
// module's script host fetches through, from the module's start to its exit.
//
// Thread safety: start and stop run on the thread that loads and unloads the module; script runs
// on other threads reach the client through the host's atomic pointer.
#pragma once

// Makes the client and hands it to the module's script host; nothing when it exists. Throws
// std::bad_alloc when memory runs out.
void StartSpiderScriptClient();
// Takes the client from the host, stops it, waits for its threads and destroys it; nothing when
// there is none.
void StopSpiderScriptClient();
