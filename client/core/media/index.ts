// Media messages: keys, limits, contents, preparation of pictures, videos, files and voice, and their send.
export * from './keys';
export * from './limits';
export * from './content';
export * from './prepared';
export * from './media-send';
