// The project's icon font: an SVG sprite of symbols named "iconfont-*", used by menu items
// whose icon name begins with "iconfont" (see components/IconFont.ts).
(function () {
  var s = 'fill="none" stroke="currentColor" stroke-width="72" stroke-linecap="round" stroke-linejoin="round"';
  var symbols = {
    'iconfont-store': '<path ' + s + ' d="M160 416 224 192h576l64 224M192 416v416h640V416M160 416h704M416 832V608h192v224"/>',
    'iconfont-member': '<circle ' + s + ' cx="512" cy="352" r="160"/><path ' + s + ' d="M192 864c0-176 144-288 320-288s320 112 320 288"/>',
    'iconfont-card': '<rect ' + s + ' x="128" y="224" width="768" height="576" rx="64"/><path ' + s + ' d="M128 416h768M256 640h192"/>',
    'iconfont-cashier': '<rect ' + s + ' x="192" y="128" width="640" height="768" rx="48"/><path ' + s + ' d="M320 320h384M320 512h96M480 512h96M640 512h64M320 672h96M480 672h96M640 672h64"/>',
    'iconfont-stock': '<path ' + s + ' d="M512 128 864 320v384L512 896 160 704V320ZM160 320l352 192 352-192M512 512v384"/>',
    'iconfont-coupon': '<path ' + s + ' d="M128 288h768v160a64 64 0 0 0 0 128v160H128V576a64 64 0 0 0 0-128ZM608 288v448"/>',
    'iconfont-wemall': '<path ' + s + ' d="M224 320h576l-48 512H272ZM384 320a128 128 0 0 1 256 0"/>',
    'iconfont-commission': '<circle ' + s + ' cx="512" cy="512" r="352"/><path ' + s + ' d="M384 384l128 128 128-128M384 576h256M512 512v224"/>'
  };
  var body = '';
  for (var id in symbols) {
    body += '<symbol id="' + id + '" viewBox="0 0 1024 1024">' + symbols[id] + '</symbol>';
  }
  var markup =
    '<svg xmlns="http://www.w3.org/2000/svg" aria-hidden="true" style="position:absolute;width:0;height:0;overflow:hidden">' +
    body +
    '</svg>';
  function insert() {
    var holder = document.createElement('div');
    holder.innerHTML = markup;
    document.body.insertBefore(holder.firstChild, document.body.firstChild);
  }
  if (document.body) insert();
  else document.addEventListener('DOMContentLoaded', insert);
})();
