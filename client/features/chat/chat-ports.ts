// The send pipeline wired to this window: the API server, the local store and the conversation list.
import { messageStore } from '@/core/send/message-store';
import { replyForSent } from '@/core/send/conversation-store';
import type { Me, SendPorts } from '@/core/send';
import { messageForward, revokeMsg, sendGroupMsg, sendMsg } from '@/features/rest/api/message';
import { request } from '@/features/rest/request';
import { utils } from '@/features/shell/utils';

export function chatPorts(me: Me): SendPorts {
  return {
    api: {
      sendMsg: (body) => sendMsg(body),
      sendGroupMsg: (body) => sendGroupMsg(body),
      messageForward: (body) => messageForward(body),
      revokeMsg: (id, action) => revokeMsg(id, action),
      // A robot's web hook is its own address (a relative one is on our API server); the answer is not used.
      callRobot: (webhook, body) => request({ url: webhook, method: 'post', data: body }),
    },
    store: messageStore,
    conversations: {
      isReply: (row, party) => replyForSent(row, party, me),
      updateReply: () => utils.updateReply(),
    },
  };
}
