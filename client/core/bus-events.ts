// The events the messaging core announces on the page-wide bus, with their payloads. The features add their own
// (`features/shell/bus.ts`); every event has an emitter and a listener, and one that loses either goes.
import type { MessageAnnouncement } from './dispatch/landing';

/** A party whose rows changed: a user, a group, a sticker pack or an organization, by id. */
export interface Changed {
  id: number;
}

/** A conversation, by the id of its party (the peer, the group or the service account). */
export interface ConversationRef {
  chatid: number;
}

export type CoreEvents = {
  /** A stored message row changed or arrived; the open chat merges it. */
  updateMessageList: MessageAnnouncement;
  /** A conversation's header or state changed (name, burn time, removal, members' names). */
  updateReply: ConversationRef;
  /** The peer of the open one-to-one chat is typing. */
  entering: ConversationRef;
  refreshGroupMember: Changed;
  refreshGroupInfo: Changed;
  refreshRobot: Changed;
  refreshUser: Changed;
  /** The contact book changed; `id` names the person when there is one. */
  RefreshBook: Partial<Changed>;
  refreshOrg: Changed;
  /** A friend request arrived. */
  newFriend: undefined;
  /** A moment notification: a moment went, a comment came or went. */
  updateMoment: { message: unknown; action: string };
  /** The moment notifications changed; "del" when a removed comment takes its notification with it. */
  updateMomentNumber: { message: { content?: string }; type?: 'del' };
};

/**
 * How the messaging core announces: the bus's `emit`, handed in by the app. The payload is optional in the type
 * only so that an event without one (`newFriend`) is emitted bare; every other event is emitted with its payload.
 */
export type Emit = <K extends keyof CoreEvents>(event: K, payload?: CoreEvents[K]) => void;
