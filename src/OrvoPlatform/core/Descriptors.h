// The process's open files and sockets kept from the programs it starts. Some libraries open theirs
// without close-on-exec (the remote-call transport's sockets), and the browser engine hands every
// descriptor that has none to its helper processes: a connection the program had closed stayed
// open there, so its server never saw the close and waited for it.
#pragma once

// Marks every descriptor above the standard three close-on-exec; answers how many it marked.
int KeepDescriptorsFromChildren();
