#pragma once

namespace ovix {

class MessageService;

// A few opening conversations among the demo people (a greeting from 小澜, a chat between 林晓
// and 陈默, talk in both groups), so that a first run of the client has something to read and reply
// to. They go through the message service like any send, so they arrive as offline records.
void seedDemoChats(MessageService &messages);

} // namespace ovix
