import { Icon } from '@arco-design/web-vue';

/** Icons of the project's icon font (menu icons whose names begin with "iconfont"). */
const IconFont = Icon.addFromIconFontCn({
  src: import.meta.env.VITE_ICONFONT_URL || '/iconfont.js',
});

export default IconFont;
