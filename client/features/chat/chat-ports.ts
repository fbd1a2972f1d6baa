// The send pipeline wired to this window: the API server, the local store and the conversation list.
import { messageStore } from '@/core/send/message-store';
import { applyReplies, Lookups, replyOfRow } from '@/core/dispatch';
import type { Me, OutgoingRow, SendPorts } from '@/core/send';
import { messageForward, receiveMessage, revokeMsg, sendGroupMsg, sendMsg } from '@/features/rest/api/message';
import { request } from '@/features/rest/request';
import { utils } from '@/features/shell/utils';
import { currentRoute, dispatcher } from '@/features/conversations/dispatch';

export function chatPorts(me: Me): SendPorts {
  return {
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
      // The same `isReply` the dispatcher runs for received messages; a sent message raises no badge. A record
      // names its message by server id (the conversation's latest message is looked up by it), a stored row by
      // row id: the record gets the server id.
      isReply: async (row, party) => {
        const ctx = { userId: me.id, userName: me.name, route: currentRoute() };
        await applyReplies([{ record: replyOfRow(row), partyId: party }], ctx, new Lookups(ctx));
      },
      updateReply: () => utils.updateReply(),
    },
  };
}
