// The send pipeline wired to this window: the API server, the local store and the conversation list.
import { messageStore } from '@/core/send/message-store';
import type { OutgoingRow, SendPorts } from '@/core/send';
import { messageForward, receiveMessage, revokeMsg, sendGroupMsg, sendMsg } from '@/features/rest/api/message';
import { request } from '@/features/rest/request';
import { dispatcher } from '@/features/conversations/dispatch';
import { flushOutbox, windowOutbox } from './outbox';
import { updateReply } from '@/app/messaging';

/** A message queued behind others, or while the push was down, goes out with the next run of the outbox. */
const outbox = () => {
  const port = windowOutbox();
  return { ...port, add: async (entry: Parameters<typeof port.add>[0]) => (await port.add(entry), void setTimeout(() => void flushOutbox())) };
};

export function chatPorts(): SendPorts {
  return {
    outbox: outbox(),
    api: {
      sendMsg: (body) => sendMsg(body),
      sendGroupMsg: (body) => sendGroupMsg(body),
      messageForward: (body) => messageForward(body),
      revokeMsg: (id, action) => revokeMsg(id, action),
      // A robot's web hook is its own address (a relative one is on our API server); the answer is not used.
      callRobot: (webhook, body) => request({ url: webhook, method: 'post', data: body }),
      receive: (id, action) => receiveMessage(id, action),
    },
    store: {
      ...messageStore,
      landMessage: async (row, party, join) => (await dispatcher.landing.landRow(row, party, join)) as OutgoingRow | null,
    },
    conversations: {
      // The same landing path as received messages; a sent message raises no badge.
      landChange: (row, party) => dispatcher.landing.landChange(row, party),
      updateReply: () => updateReply(),
    },
  };
}
