// One-to-one and group calls for the rest of the client.
export { installCalls, checkCall } from './install';
export { startCall } from './start';
