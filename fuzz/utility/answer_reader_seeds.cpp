// Writes a few device answers as the fuzzer's starting corpus.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  // Takes exactly one argument, the corpus folder; any other count ends the run with 2.
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  // The seeds are: a full answer with every element and a trailing space; one with an empty name,
  // an odd Url, a non-numeric Update and a repeated SN; one with only an Order element; and a lone
  // space.
  const std::string answers[] = {
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Message><DevName>Cam 1</DevName>"
      "<DevType>IPC</DevType><SN>SN0001</SN><KEY>K</KEY><IPStatus>1</IPStatus>"
      "<Url>http://192.168.1.20:8080/</Url><MUrl>rtsp://192.168.1.20/</MUrl>"
      "<VideoChannel>4</VideoChannel><Upnp>1</Upnp><Mac>00:11:22:33:44:55</Mac>"
      "<WifiMac>66:77:88:99:AA:BB</WifiMac><Ver>1.0</Ver><Update>2</Update><Lot>L</Lot>"
      "<ChannelName>ch</ChannelName></Message> ",
      "<Message><DevName/><Url>//h:</Url><Update>x</Update><SN>a</SN><SN>b</SN></Message>",
      "<Message><Order>DevConfig</Order></Message>",
      " ",
  };
  int n = 0;
  for (const std::string& answer : answers) {
    // Written in binary as seed_0 to seed_3, so the bytes go out unchanged.
    std::ofstream out(folder + "/seed_" + std::to_string(n++), std::ios::binary);
    out << answer;
    // A failed open or write leaves the stream failed and ends the run with 1.
    if (!out) return 1;
  }
  return 0;
}
