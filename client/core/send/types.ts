// What the send pipeline needs from the rest of the client, as small interfaces: the API calls, the local
// message store and the conversation service. The chat view wires the real ones; tests pass fakes.

/** The answer envelope of the API server (code 200 = success). */
export interface Answer<T = unknown> {
  code: number;
  message?: string;
  data?: T;
  timestamp?: number;
}

/** A Messages row as the pipeline writes it. */
export type OutgoingRow = {
  id?: number;
  messageId: number;
  isLocal: number;
  type: string;
  action: string;
  sender: number;
  receiver: number;
  extra: number;
  name: string;
  alias: string;
  title: string;
  callTime: string;
  content: string;
  format: number;
  quote: string;
  unread: number;
  loading: number;
  fail: number;
  readCount: number;
  ageBegineTime: number;
  appendixId: number;
  age: number;
  timestamp: number;
  createtime: number;
  backMsg?: string;
  backFormat?: number;
  /** 1 while the message waits in the outbox. */
  waiting?: number;
};

/** The conversation being written to, as the chat view knows it. */
export interface ChatTarget {
  /** Peer, group or system id. */
  chatid: number;
  /** "0" one-to-one, "3" group, "2" system. */
  chataction: string;
  /** The conversation is marked removed (friend deleted, left or dissolved group): nothing is sent. */
  removed?: boolean;
  /** The group is disabled (muted by the system). */
  disabled?: boolean;
  /** Burn-after-reading time of the conversation, seconds (0 = off). */
  age?: number;
}

export interface Me {
  id: number;
  name: string;
}

interface SendApi {
  sendMsg(body: object): Promise<Answer<number | string>>;
  sendGroupMsg(body: object): Promise<Answer<number | string>>;
  messageForward(body: object): Promise<Answer<ForwardAnswerEntry[]>>;
  revokeMsg(id: number, action: string): Promise<Answer>;
  callRobot(webhook: string, body: object): Promise<unknown>;
  /** Acknowledges a record the server keeps in the user's offline list (here: the copy of a sent message). */
  receive?(id: number, action: string): Promise<unknown>;
}

export interface ForwardAnswerEntry {
  id: number | string;
  action: string;
  mid: number | string;
  timestamp?: number;
}

export interface MessageStore {
  /**
   * Lands the row in the conversation with `party` (the one landing path: stored, the conversation updated
   * unless `join` is false, the list refresh asked for, the row announced); resolves with it and its row id,
   * or null when the store refused it.
   */
  landMessage(row: OutgoingRow, party: number, join: boolean): Promise<OutgoingRow | null>;
  /** Gives the row its server id; `read` carries a read state that arrived before the id did. */
  updateMessageId(serverId: number, rowId: number, time: number, read?: Partial<OutgoingRow>): Promise<void>;
  updateMessageState(rowId: number, loading: number, fail: number): Promise<void>;
  updateRecall(rowId: number, values: Partial<OutgoingRow>): Promise<void>;
  deleteMessage(rowId: number): Promise<void>;
  /** The stored message with this row id. */
  getRow(rowId: number): Promise<OutgoingRow | null>;
}

/** The conversation service: keeps the Replys row current and reloads the list. */
interface ConversationPort {
  /**
   * The landing path for a row that changed (given its server id, or marked failed): its conversation takes it,
   * the row is announced, and this resolves once the list shows it.
   */
  landChange(row: OutgoingRow, party: number): Promise<void>;
  updateReply(): Promise<void>;
}

export interface SendPorts {
  api: SendApi;
  /** Where messages wait while the server cannot be reached; without one a failed request marks them failed. */
  outbox?: import('./outbox').OutboxPort;
  store: MessageStore;
  conversations: ConversationPort;
  now?: () => number;
}
