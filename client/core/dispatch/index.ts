// Inbound dispatch: routing by action code, storing messages and conversations, chat-side events.
export * from './actions';
export * from './message-row';
export * from './lookups';
export * from './conversations';
export * from './refresh';
export * from './events';
export * from './dispatcher';
export * from './landing';
export * from './ledger';
