// People and how the user reaches them: relations, friend requests, the organization, the alphabetical index and
// the push records that change them.
export * from './relations';
export * from './applies';
export * from './organization';
export * from './events';
